// The program's command line, with no display to open: what it prints and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/child_process.h"

namespace testing_support {
namespace {

struct CommandLineCase {
    // Also becomes the suffix of the generated test's name, so it has to be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // 0 for an answer, 2 for a refused command line; the test also chooses by it which stream to
    // compare whole.
    int exit_code;
    const char* output;  // what standard output holds (a part of it)
    const char* error;   // what standard error holds (a part of it)
    // GoogleTest finds this through argument-dependent lookup and prints the name for a failing
    // case instead of the raw bytes of the struct.
    friend void PrintTo(const CommandLineCase& line, std::ostream* out) { *out << line.name; }
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersWithoutADisplay) {
    // The program's path comes first, as argv[0]; the case lists just what follows it.
    std::vector<std::string> argv{GLIMMERTAP_PROGRAM};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // With no display named in the environment, a command line that tried to open a window before
    // answering would fail here. LANG names a Russian locale, and the expected texts are Russian.
    const CommandResult result = run_command(argv,
                                             {{"DISPLAY", std::nullopt},
                                              {"WAYLAND_DISPLAY", std::nullopt},
                                              {"XDG_SESSION_TYPE", std::nullopt},
                                              {"LANG", "ru_RU.UTF-8"}},
                                             30s);
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.error;
    EXPECT_THAT(result.output, testing::HasSubstr(GetParam().output));
    EXPECT_THAT(result.error, testing::HasSubstr(GetParam().error));
    // The substring checks above let extra text through, so the stream that should stay silent is
    // compared whole.
    if (GetParam().exit_code == 0) {
        EXPECT_EQ(result.error, "");
    } else {
        EXPECT_EQ(result.output, "");
    }
}

// The toolkit_option case covers an option that Qt itself would accept: it has to be refused like
// an unknown one. In help_with_more, a valid option is refused because something follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandLineCase{"help", {"--help"}, 0, "Использование: glimmertap [ПАРАМЕТР]", ""},
        CommandLineCase{"help_short", {"-h"}, 0, "  -V, --version    показать версию", ""},
        CommandLineCase{"version", {"--version"}, 0, "glimmertap " GLIMMERTAP_VERSION "\n", ""},
        CommandLineCase{"version_short", {"-V"}, 0, "glimmertap " GLIMMERTAP_VERSION "\n", ""},
        CommandLineCase{"unknown_option",
                        {"--frobnicate"},
                        2,
                        "",
                        "glimmertap: неизвестный параметр «--frobnicate»\n"
                        "Подробнее: glimmertap --help\n"},
        CommandLineCase{"toolkit_option",
                        {"-platform", "offscreen"},
                        2,
                        "",
                        "неизвестный параметр «-platform»"},
        CommandLineCase{
            "help_with_more", {"--help", "x"}, 2, "", "лишние аргументы после «--help»"},
        CommandLineCase{"argument", {"file.png"}, 2, "", "лишний аргумент «file.png»"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace testing_support
