#include "player/mpd/MpdEndOfList.hxx"

#include "base/TextFile.hxx"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace tessaril
{

namespace
{

void PutLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Bits written most significant first, as FLAC has them.
class BitWriter
{
public:
    void Put(std::uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++filled_ == 8) {
                bytes_ += static_cast<char>(current_);
                current_ = 0;
                filled_ = 0;
            }
        }
    }
    void PadToByte()
    {
        if (filled_ > 0)
            Put(0, 8 - filled_);
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
    std::uint8_t current_ = 0;
    int filled_ = 0;
};

std::uint8_t Crc8(std::string_view bytes)
{
    std::uint8_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t Crc16(std::string_view bytes)
{
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// One FLAC frame of silence: every channel a constant subframe of zero, so the whole frame is
// a few bytes whatever its length.
std::string FlacFrame(const AudioForm& form, unsigned frames)
{
    BitWriter header;
    header.Put(0x3ffe, 14); // sync
    header.Put(0, 1);       // reserved
    header.Put(0, 1);       // fixed block size
    header.Put(0x7, 4);     // block size: 16 bits at the end of the header
    header.Put(0x0, 4);     // sample rate: from STREAMINFO
    header.Put(form.channels - 1, 4);
    header.Put(0x0, 3); // sample size: from STREAMINFO
    header.Put(0, 1);   // reserved
    header.Put(0, 8);   // frame number 0, coded as UTF-8
    header.Put(frames - 1, 16);
    std::string frame = header.Bytes();
    frame += static_cast<char>(Crc8(frame));
    BitWriter body;
    for (unsigned c = 0; c < form.channels; ++c) {
        body.Put(0, 8);         // zero bit, CONSTANT subframe, no wasted bits
        body.Put(0, form.bits); // the constant
    }
    body.PadToByte();
    frame += body.Bytes();
    const std::uint16_t crc = Crc16(frame);
    frame += static_cast<char>(crc >> 8);
    frame += static_cast<char>(crc & 0xff);
    return frame;
}

std::string Flac(const AudioForm& form, unsigned frames)
{
    const std::string frame = FlacFrame(form, frames);
    BitWriter info;
    info.Put(frames, 16); // minimum block size
    info.Put(frames, 16); // maximum block size
    info.Put(frame.size(), 24);
    info.Put(frame.size(), 24);
    info.Put(form.rate, 20);
    info.Put(form.channels - 1, 3);
    info.Put(form.bits - 1, 5);
    info.Put(frames, 36);
    info.Put(0, 64); // no MD5 signature
    info.Put(0, 64);
    std::string flac = "fLaC";
    flac += static_cast<char>(0x80); // the last metadata block, STREAMINFO
    const std::string& block = info.Bytes();
    flac += static_cast<char>((block.size() >> 16) & 0xff);
    flac += static_cast<char>((block.size() >> 8) & 0xff);
    flac += static_cast<char>(block.size() & 0xff);
    return flac + block + frame;
}

std::string Wav(const AudioForm& form, unsigned frames)
{
    const bool floating = form.bits == AudioForm::kFloatBits;
    const std::uint32_t bytes_per_sample = floating ? 4 : form.bits / 8;
    const std::uint32_t block = form.channels * bytes_per_sample;
    const std::uint32_t data = frames * block;
    std::string wav = "RIFF";
    PutLittle(wav, 36 + data, 4);
    wav += "WAVEfmt ";
    PutLittle(wav, 16, 4);
    PutLittle(wav, floating ? 3 : 1, 2); // IEEE float, or integer PCM
    PutLittle(wav, form.channels, 2);
    PutLittle(wav, form.rate, 4);
    PutLittle(wav, form.rate * block, 4);
    PutLittle(wav, block, 2);
    PutLittle(wav, bytes_per_sample * 8, 2);
    wav += "data";
    PutLittle(wav, data, 4);
    wav.append(data, '\0');
    return wav;
}

bool Usable(const AudioForm& form)
{
    const bool bits_ok = form.bits == 8 || form.bits == 16 || form.bits == 24 || form.bits == 32 ||
                         form.bits == AudioForm::kFloatBits;
    return bits_ok && form.channels >= 1 && form.channels <= 8 && form.rate >= 1000 &&
           form.rate <= 768000;
}

bool IsFlac(const AudioForm& form)
{
    return form.bits <= 24;
}

} // namespace

std::optional<std::string> SilenceFileName(const AudioForm& form)
{
    if (!Usable(form))
        return std::nullopt;
    const std::string bits =
        form.bits == AudioForm::kFloatBits ? std::string("f") : std::to_string(form.bits);
    return std::to_string(form.rate) + "-" + bits + "-" + std::to_string(form.channels) +
           (IsFlac(form) ? ".flac" : ".wav");
}

std::string SilenceBytes(const AudioForm& form, unsigned ms)
{
    if (!Usable(form))
        return {};
    // One FLAC frame holds at most 65535 frames.
    const unsigned frames =
        std::max(1u, std::min(65535u, static_cast<unsigned>(std::uint64_t{form.rate} * ms / 1000)));
    return IsFlac(form) ? Flac(form, frames) : Wav(form, frames);
}

bool EnsureSilenceFile(const std::string& path, const AudioForm& form, unsigned ms)
{
    const std::string wanted = SilenceBytes(form, ms);
    if (wanted.empty())
        return false;
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == wanted)
            return true;
    }
    return ReplaceFileContents(path, wanted);
}

bool OutputHoldsAudio(std::string_view plugin)
{
    // These play in real time to nowhere, or hand the audio on without waiting for a listener.
    for (std::string_view none : {"null", "fifo", "pipe", "httpd", "recorder", "shout", "snapcast"})
        if (plugin == none)
            return false;
    return true;
}

} // namespace tessaril
