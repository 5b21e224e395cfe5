/*
 * Pins down the two written forms of a plan, text and JSON, character by character. One small plan
 * made by hand goes through both writers, so the same fields can be compared in each, and JSON
 * string escaping has a table of its own. No rehearsal is run here.
 */
#include "rehearse/PlanFormat.hxx"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaril::rehearse
{
namespace
{

// One event and one warning of each sort the writers treat differently: a name with quotes and a
// backslash, a byte that is not UTF-8, a warning with a time and one without.
Plan SmallPlan()
{
    Plan plan;
    plan.date = {2010, 3, 5};
    plan.from = 10 * 3600;
    // The end of the day is written as 24:00:00, not as 00:00:00.
    plan.until = kSecondsPerDay;
    Event job;
    job.time = 10 * 3600 + 30;
    job.kind = EventKind::Job;
    job.band = Band::Jobs;
    job.text = "3 \"Morning \\ news\" OK";
    job.number = 3;
    job.name = "Morning \\ news";
    plan.events.push_back(job);
    Event cue;
    cue.time = 10 * 3600 + 60;
    cue.kind = EventKind::Cue;
    cue.band = Band::Jingles;
    cue.text = "jingle 2 waits for the song on air: held 00:01:05";
    cue.number = 2;
    cue.name = "/music/j\xe9ngle.mp3"; // a Latin-1 byte, not UTF-8
    cue.seconds = 65;
    plan.events.push_back(cue);
    plan.warnings.push_back(
        {std::nullopt, WarningKind::Missing, "jingle 3 /x does not exist", Band::Jingles});
    plan.warnings.push_back({10 * 3600 + 120, WarningKind::SameSecond, "jobs 2 and 5", Band::Jobs});
    return plan;
}

// The kind is written as a word between time and text, and a warning without a time gets dashes in
// its place. The heading is there even if the plan is empty, so a reader can count on it.
TEST(PlanFormatTest, TextIsOneLinePerEventThenTheWarnings)
{
    std::ostringstream out;
    WritePlanText(SmallPlan(), out);
    EXPECT_EQ(out.str(), "10:00:30 job 3 \"Morning \\ news\" OK\n"
                         "10:01:00 cue jingle 2 waits for the song on air: held 00:01:05\n"
                         "warnings:\n"
                         "--:--:-- missing jingle 3 /x does not exist\n"
                         "10:02:00 same-second jobs 2 and 5\n");

    std::ostringstream empty;
    WritePlanText(Plan{}, empty);
    EXPECT_EQ(empty.str(), "warnings:\n");
}

// A missing time becomes null here, where the text has dashes. The fields the small plan leaves
// alone appear with their defaults, such as ok as true and the job's seconds as 0. Events carry
// their band, warnings do not.
TEST(PlanFormatTest, JsonCarriesTheSameFields)
{
    std::ostringstream out;
    WritePlanJson(SmallPlan(), out);
    EXPECT_EQ(out.str(),
              "{\"date\":\"2010-03-05\",\"from\":\"10:00:00\",\"until\":\"24:00:00\","
              "\"cancelled\":false,\"ended_at\":null,\n"
              "\"events\":[\n"
              "{\"time\":\"10:00:30\",\"kind\":\"job\",\"band\":\"jobs\",\"text\":\"3 \\\"Morning "
              "\\\\ news\\\" OK\",\"number\":3,\"name\":\"Morning \\\\ news\",\"ok\":true,"
              "\"seconds\":0},\n"
              "{\"time\":\"10:01:00\",\"kind\":\"cue\",\"band\":\"jingles\",\"text\":\"jingle 2 "
              "waits for the song on air: held 00:01:05\",\"number\":2,\"name\":\"/music/"
              "j\\u00e9ngle.mp3\",\"ok\":true,\"seconds\":65}],\n"
              "\"warnings\":[\n"
              "{\"time\":null,\"kind\":\"missing\",\"text\":\"jingle 3 /x does not exist\"},\n"
              "{\"time\":\"10:02:00\",\"kind\":\"same-second\",\"text\":\"jobs 2 and 5\"}]}\n");
}

TEST(PlanFormatTest, JsonStringsKeepUtf8AndEscapeTheRest)
{
    static constexpr struct {
        std::string_view text;
        std::string_view json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"tab\there\nnew", "\"tab\\there\\nnew\""},
        {"\x01", "\"\\u0001\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},            // UTF-8 kept as it is
        {"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},      // three bytes
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},            // an overlong form is not UTF-8
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""}, // nor a UTF-16 half
        {"end\xc3", "\"end\\u00c3\""},                 // cut off
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

} // namespace
} // namespace tessaril::rehearse
