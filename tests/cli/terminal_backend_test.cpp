// The terminal backend in-process: questions and windows it has no answer for, replies taken in
// the order asked, and the bar's redraw around status lines on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/ui/terminal/terminal_backend.h"
#include "platform/ui/ui.h"

using ui::terminal::Ask;
using ui::terminal::Stop;
using ui::terminal::TerminalBackend;

namespace {

// Output descriptors the test reads back: a pipe, or a pseudo-terminal.
struct Output {
    // For a pseudo-terminal `read` is the master side and `write` the slave, the side that counts
    // as a terminal. Its default output processing turns "\n" into "\r\n", which the terminal
    // test's expected text contains.
    int read = -1;
    int write = -1;
    explicit Output(bool terminal) {
        int fds[2];
        if (terminal) {
            EXPECT_EQ(openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr), 0);
        } else {
            EXPECT_EQ(pipe(fds), 0);
        }
        read = fds[0];
        write = fds[1];
    }
    ~Output() {
        close(read);
        close(write);
    }
    std::string Take() {
        std::string text;
        // Takes what is waiting and returns. Both ends stay open in this process, so there is no
        // end of file to read up to, and a read without the zero-time poll would block once the
        // data is gone.
        pollfd p{read, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            // The member `read` hides the function of that name, hence the "::".
            ssize_t n = ::read(read, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
};

// Registers the backend for as long as the object lives. The destructor's body runs before the
// member is destroyed, so ui is not left with a dangling pointer. Declare it after the Output
// objects, so that it goes before their descriptors are closed.
class Installed {
  public:
    explicit Installed(ui::terminal::Streams streams) : backend(streams) {
        ui::SetBackend(&backend);
    }
    ~Installed() { ui::SetBackend(nullptr); }
    TerminalBackend backend;
};

// Returns 0 and leaves `what` alone when `code` runs to its end; exceptions other than Stop pass
// through to the test.
int StopCode(const std::function<void()>& code, std::string* what) {
    try {
        code();
    } catch (const Stop& stop) {
        *what = stop.what();
        return stop.code;
    }
    return 0;
}

// Control 1 takes the lines and control 2 the bar's position; ListAdd and SetPosition name them by
// these ids.
const ui::DialogTemplate kWindow{900,
                                 "Some window",
                                 100,
                                 50,
                                 "MS Sans Serif",
                                 8,
                                 0,
                                 {{1, ui::ControlKind::ListBox, "", 0, 0, 100, 30},
                                  {2, ui::ControlKind::ProgressBar, "", 0, 30, 100, 10}}};

bool Ignore(ui::Window, const ui::Message&) {
    return true;
}

TEST(TerminalBackend, AQuestionOrAWindowWithoutAnAnswerStopsTheRunWithExitTwo) {
    // /dev/null is no terminal and is at its end at once, so no answer can come from the input.
    const int input = open("/dev/null", O_RDONLY);
    Output out(false), err(false);
    Installed ui({input, out.write, err.write});
    std::string what;
    EXPECT_EQ(StopCode([] { ui::MessageBox(ui::kNoWindow, "Format it?", "X", ui::BoxKind::YesNo); },
                       &what),
              2);
    EXPECT_NE(what.find("unexpected question \"Format it?\""), std::string::npos) << what;
    EXPECT_EQ(StopCode([] { ui::RunModal(kWindow, ui::kNoWindow, Ignore); }, &what), 2);
    EXPECT_NE(what.find("unexpected window \"Some window\""), std::string::npos) << what;
    EXPECT_TRUE(ui::Windows().empty());  // the dialog went with the stop
    close(input);
}

TEST(TerminalBackend, RepliesAnswerInTheOrderAskedAndRepeatOnlyWhenSaidSo) {
    const int input = open("/dev/null", O_RDONLY);
    Output out(false), err(false);
    Installed ui({input, out.write, err.write});
    TerminalBackend& b = ui.backend;
    // The replies with an empty text fit whatever wording comes, in the order added: "Size?" takes
    // "one", "Offset?" takes "two". "Name" is found inside the longer question. A reply with
    // nullopt makes Take return false and shows as "(none)".
    b.AddReply({Ask::Text, "Name", "--name", std::nullopt, true});
    b.AddReply({Ask::Text, "", "--first", "one"});
    b.AddReply({Ask::Text, "", "--second", "two"});
    b.AddReply({Ask::Question, "Sure?", "--yes", "yes", false, true});
    std::string value;
    EXPECT_FALSE(b.Take(Ask::Text, "Name (cancel for none)", &value));  // matched by its text
    EXPECT_TRUE(b.Take(Ask::Text, "Size?", &value));
    EXPECT_EQ(value, "one");
    EXPECT_TRUE(b.Take(Ask::Text, "Offset?", &value));
    EXPECT_EQ(value, "two");
    // The last `true` of the "Sure?" reply lets it answer both rounds.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ui::MessageBox(ui::kNoWindow, "Sure?", "X", ui::BoxKind::YesNo), ui::Answer::Yes);
    std::string what;
    // Both free text replies are used up by now, so this question stops the run instead of getting
    // "one" again.
    EXPECT_EQ(StopCode([&] { b.Take(Ask::Text, "Size?", &value); }, &what), 2);
    EXPECT_NE(what.find("asked again"), std::string::npos) << what;
    // The question that stopped the run leaves no line here.
    EXPECT_EQ(out.Take(),
              "? Name (cancel for none): (none)\n? Size? one\n? Offset? two\n? Sure? yes\n"
              "? Sure? yes\n");
    close(input);
}

TEST(TerminalBackend, OnATerminalTheBarMakesRoomForLinesAndComesBackAfterThem) {
    const int input = open("/dev/null", O_RDONLY);
    Output terminal(true);
    // Output and errors share one descriptor, so `text` holds everything in the order a user would
    // see it.
    Installed ui({input, terminal.write, terminal.write});
    ui::Window w = ui::CreateModeless(kWindow, ui::kNoWindow, Ignore);
    ASSERT_NE(w, ui::kNoWindow);
    ui::SetPosition(w, 2, 0);
    ui::ListAdd(w, 1, "Sending...");
    ui::SetPosition(w, 2, 40);
    ui::ListAdd(w, 1, "Resetting as asked...");
    ui::SetPosition(w, 2, 100);
    ui::SetPosition(w, 2, 100);
    ui::ListAdd(w, 1, "...done!");
    ui::DestroyWindow(w);
    const std::string text = terminal.Take();
    // The bar has 30 cells: 40 % of 30 is 12 filled and 18 open. The number is padded, so both
    // bars are 37 characters long and a redraw after "\r" covers the earlier one completely.
    const std::string bar40 = "[############------------------]  40%";
    const std::string bar100 = "[##############################] 100%";
    // The bar, wiped with spaces for the line, the line, the bar again; at 100 % it stays.
    const size_t first = text.find("Sending...\r\n\r" + bar40);
    ASSERT_NE(first, std::string::npos) << text;
    // The wipe must be as long as the bar: "Resetting as asked..." has 21 characters and would
    // leave the last 16 of the bar behind it. Each search starts at the previous hit, which checks
    // the order as well.
    const size_t wiped = text.find("\r" + std::string(bar40.size(), ' '), first);
    ASSERT_NE(wiped, std::string::npos) << text;
    const size_t line = text.find("Resetting as asked...\r\n\r" + bar40, wiped);
    ASSERT_NE(line, std::string::npos) << text;
    const size_t done = text.find("\r" + bar100, line);
    ASSERT_NE(done, std::string::npos) << text;
    // The bar begins at done + 1, after the "\r"; starting at done + 2 passes over this one and
    // finds only a further one.
    EXPECT_EQ(text.find(bar100, done + 2), std::string::npos);  // a second 100 % draws nothing
    EXPECT_NE(text.find("\r\n...done!\r\n", done), std::string::npos) << text;
    close(input);
}

}  // namespace
