// The platform log and ZEPH_OPTIONS.
#include "test_folders.h"

#include "platform/log.h"
#include "platform/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace
{

// The log picks its file at the first message, so each test sets or unsets ZEPH_LOGFILE before it
// logs. The teardown clears the variables before options_reset, so the next lookup cannot find
// this test's settings.
class Log : public ::testing::Test
{
  protected:
    TempDir dir;
    void SetUp() override { zeph_log_reset(); }
    void TearDown() override
    {
        zeph_log_reset();
        unsetenv("ZEPH_LOGFILE");
        unsetenv("ZEPH_OPTIONS");
        options_reset();
    }
};

TEST_F(Log, StampsEveryLineAfterTheBanner)
{
    setenv("ZEPH_LOGFILE", (dir / "log.txt").c_str(), 1);
    zeph_log("hello %d\n", 5);
    std::string text = read_file(dir / "log.txt");
    std::regex expected("\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] Logfile \"" + dir.path +
                        "/log.txt\" opened\n"
                        "\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] ZEPH 0\\.31\n"
                        "\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] hello 5\n");
    // The match must cover the whole file: two stamped banner lines, then the one message and
    // nothing more.
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Threads logging at once, from the log's first line on: the file opens
// once and every line is whole, its time stamp with its own text.
TEST_F(Log, LinesFromTwoThreadsNeverInterleave)
{
    setenv("ZEPH_LOGFILE", (dir / "log.txt").c_str(), 1);
    const int lines = 3000;
    auto write = [&](char who) {
        for (int i = 0; i < lines; ++i)
            zeph_log("%c line %d of the thread's own\n", who, i);
    };
    // Nothing is logged before the threads start, so both may race to open the file and write the
    // banner.
    std::thread a(write, 'a'), b(write, 'b');
    a.join();
    b.join();
    std::string text = read_file(dir / "log.txt");
    std::regex line("\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] ([ab] line \\d+ of the thread's own|Logfile .*|ZEPH 0\\.31)");
    size_t at = 0, count = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string one = text.substr(at, end - at);
        ASSERT_TRUE(std::regex_match(one, line)) << one;
        at = end + 1;
        ++count;
    }
    // 3000 lines from each of two threads and the two banner lines make 6002; a second opening
    // would raise the count.
    EXPECT_EQ(count, 2u * lines + 2) << "one banner";
}

TEST_F(Log, FirstMessageNamesTheFileUnlessTheVariableDoes)
{
    unsetenv("ZEPH_LOGFILE");
    // With the variable unset, a first message of this form picks the file and is not itself
    // written there.
    zeph_log("ZEPH_LOGFILE=%s", (dir / "first.txt").c_str());
    zeph_log("after\n");
    std::string text = read_file(dir / "first.txt");
    EXPECT_EQ(text.find("ZEPH_LOGFILE="), std::string::npos);
    EXPECT_NE(text.find("] after\n"), std::string::npos);

    // The reset makes the next message a first one again, but now the variable is set and the
    // message's path is not even created.
    zeph_log_reset();
    setenv("ZEPH_LOGFILE", (dir / "env.txt").c_str(), 1);
    zeph_log("ZEPH_LOGFILE=%s", (dir / "ignored.txt").c_str());
    zeph_log("kept\n");
    EXPECT_FALSE(path_exists(dir / "ignored.txt"));
    EXPECT_NE(read_file(dir / "env.txt").find("] kept\n"), std::string::npos);
}

TEST_F(Log, AppendAndTruncateMarks)
{
    write_file(dir / "a.txt", "old\n");
    write_file(dir / "w.txt", "old\n");
    setenv("ZEPH_LOGFILE", (">>" + dir.path + "/a.txt").c_str(), 1);
    zeph_log("new\n");
    zeph_log_reset();
    setenv("ZEPH_LOGFILE", (">" + dir.path + "/w.txt").c_str(), 1);
    zeph_log("new\n");
    EXPECT_EQ(read_file(dir / "a.txt").substr(0, 4), "old\n");
    EXPECT_EQ(read_file(dir / "w.txt").find("old"), std::string::npos);
}

TEST_F(Log, UnopenableFileLeavesLoggingSilent)
{
    setenv("ZEPH_LOGFILE", (dir / "no/such/folder/log.txt").c_str(), 1);
    zeph_log("dropped\n");
    EXPECT_EQ(zeph_log_path(), nullptr);
}

TEST_F(Log, ErrorsAreLoggedAndRemembered)
{
    setenv("ZEPH_LOGFILE", (dir / "log.txt").c_str(), 1);
    // The prefix and the line end are added for the log; the remembered text is the bare message.
    zeph_error("disk on fire");
    EXPECT_STREQ(zeph_last_error(), "disk on fire");
    EXPECT_NE(read_file(dir / "log.txt").find("] Error: disk on fire\n"), std::string::npos);
}

// One lookup: options goes into ZEPH_OPTIONS, and is_flag chooses option_flag or option_int to
// read name from it.
struct OptionCase {
    const char *options;
    const char *name;
    bool is_flag;
    int fallback;
    int expected;
    bool complains;
};

TEST_F(Log, OptionsTable)
{
    setenv("ZEPH_LOGFILE", (dir / "log.txt").c_str(), 1);
    std::string long_name(70, 'n');
    // The entry has 60 letters and the name looked up has 70, yet the lookup must find it and give
    // 7.
    std::string long_options = "[" + long_name.substr(0, 60) + ":7]";
    // An unreadable value gives the fallback and a complaint, an absent option the fallback alone.
    // Of [mix:-40ms][mix:99] the first entry counts, and its number is read up to the unit, giving
    // -40.
    const OptionCase cases[] = {
        {"[sound-rate:44100][dsnd:no]", "sound-rate", false, 22050, 44100, false},
        {"[sound-rate:44100][dsnd:no]", "dsnd", true, 1, 0, false},
        {"[sound-rate:fast]", "sound-rate", false, 22050, 22050, true},
        {"[waveout:on]", "waveout", true, 0, 1, false},
        {"[waveout:yes]", "waveout", true, 0, 1, false},
        {"[waveout:off]", "waveout", true, 1, 0, false},
        {"[waveout:maybe]", "waveout", true, 1, 1, true},
        {"", "waveout", true, 1, 1, false},
        {"[mix:-40ms][mix:99]", "mix", false, 0, -40, false},
        {long_options.c_str(), long_name.c_str(), false, 0, 7, false},
    };
    for (const OptionCase &c : cases) {
        setenv("ZEPH_OPTIONS", c.options, 1);
        options_reset();
        // The log grows from case to case, so only the text past this size can hold the present
        // case's complaint.
        size_t before = read_file(dir / "log.txt").size();
        int got = c.is_flag ? option_flag(c.name, c.fallback) : option_int(c.name, c.fallback);
        EXPECT_EQ(got, c.expected) << c.options << " " << c.name;
        std::string added = read_file(dir / "log.txt").substr(before);
        EXPECT_EQ(added.find("unrecognized setting for " + std::string(c.name)) != std::string::npos, c.complains)
            << c.options;
    }
}

} // namespace
