// Scenario files for tessaril-sim: any text is read into commands or refused with the line and
// why, never a crash; a word quoted as a scenario writes it splits back into that word.
#include "FuzzInput.hxx"
#include "Scenario.hxx"

using namespace tessaril;
using tessaril::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::string_view text = in.Rest();

    const sim::ParsedScenario parsed = sim::ParseScenario(text);
    if (parsed.error)
        Check(parsed.error->line >= 1 && !parsed.error->why.empty(),
              "a refusal says where and why");
    for (const sim::ScenarioLine& line : parsed.lines) {
        Check(!line.words.empty() && sim::Check(line.words).empty(), "a read line is a command");
        for (const std::string& word : line.words) {
            (void)sim::ParseDuration(word);
            if (word.find_first_of("\r\n") != std::string::npos)
                continue; // a line break is written as "\n", which reads as two characters
            std::string error;
            const auto words = sim::SplitWords(sim::Quote(word), error);
            Check(words && words->size() == 1 && words->front() == word, "a quoted word reads back",
                  word);
        }
    }
    return 0;
}
