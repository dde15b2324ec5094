// The terminal backend of the ui layer, for the command-line front end. Status lines and message
// boxes are printed as they come, progress is one bar redrawn in place when standard error is a
// terminal (plain "NN%" lines otherwise), and every question, prompt, file chooser and modal
// dialog is answered from replies that the front end set up beforehand, in the order asked. A
// reply that is missing is asked on the terminal when standard input is one; otherwise, and for
// a question that no reply is for, the run stops with Stop: it never waits for an answer that
// cannot come.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/backend.h"

namespace ui::terminal {

// Ends a run: a missing or unexpected answer. `code` is the exit code the program should give.
struct Stop : std::runtime_error {
    Stop(int exitCode, const std::string& what) : std::runtime_error(what), code(exitCode) {}
    int code;
};

// The exit code of a run stopped for a missing or unexpected answer.
inline constexpr int kUsageExit = 2;

enum class Ask {
    Question,  // a yes/no (or yes/no/cancel) box: the value is "yes", "no" or "cancel"
    Text,      // a prompt: the value is the typed answer
    File,      // a file chooser or the folder browser: the value is a path
    Choice,    // a modal dialog's choice (the plugin selector): the value as the user gave it
};

// One answer the user gave before the run, for a question that may come.
struct Reply {
    Ask kind = Ask::Text;
    // A part of the question's text (the file chooser's title) that this reply is for; empty:
    // any question of its kind.
    std::string match;
    // How the user gives it, for messages: "--mapper N", "the PRG file".
    std::string option;
    std::optional<std::string> value;  // none: the user did not give it
    // Not given: the question's own default (its cancel) is taken, and nothing is asked.
    bool optional = false;
    // It answers every such question; otherwise only the first, and a second one is missing.
    bool repeat = false;
};

// What is wrong with an answer typed on the terminal, by the rules of the option that gives it
// ("" when it is good); a wrong one is said and asked again.
using AnswerCheck = std::function<std::string(const std::string&)>;

// A wait for the user's OK (a box, or the enabled OK button of a window that is not modal) whose
// text holds `match`: the program waits here, as the user would before pressing OK. A timed wait
// lasts the hold time when one is set; otherwise (and for waits that are not timed) it lasts until
// Enter when standard input is a terminal, and ends at once when it is not. Waits that no rule is
// for end at once. SIGINT and SIGTERM end a wait early, so that the command still resets the
// console.
struct HoldRule {
    std::string match;
    bool timed = false;
};

// The descriptors the backend uses.
struct Streams {
    int in = 0;
    int out = 1;
    int err = 2;
};

class TerminalBackend : public Backend {
  public:
    explicit TerminalBackend(Streams streams = {});
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // --- set-up ---
    // `check`: the rule for the same answer typed on the terminal.
    void AddReply(Reply reply, AnswerCheck check = {});
    void AddHold(HoldRule rule);
    // How long timed waits last, in seconds; none: until Enter on a terminal.
    void SetHoldSeconds(std::optional<unsigned> seconds) { holdSeconds_ = seconds; }
    // Bytes moved so far (the link's), for the rate shown with the progress bar.
    void SetTransferCounter(std::function<uint64_t()> counter) { counter_ = std::move(counter); }
    // What answers a modal dialog of this template resource: it acts on the dialog as a user
    // would, until the dialog has ended. Any other modal dialog stops the run.
    void HandleModal(int resource, std::function<void(Window)> handler);

    // --- for the front end and its dialog handlers ---
    // The answer to a question of this kind: true with `value` set; false for the question's own
    // default (an optional reply not given, or "cancel"). Prints the question with its answer.
    // Throws Stop when there is no reply for the question, or a reply is missing and standard
    // input is not a terminal.
    // `check`, when given, is the rule for an answer typed on the terminal (else the reply's).
    bool Take(Ask kind, std::string_view question, std::string* value,
              const AnswerCheck& check = {});
    // The wait for the user's OK described at HoldRule, for the given text.
    void WaitForUser(std::string_view what, bool timed);
    // The wait that a text shown to the user gets; null for none.
    const HoldRule* HoldFor(std::string_view text) const;
    bool InputIsTerminal() const;
    // Error boxes shown since the last ClearErrorCount.
    int ErrorBoxes() const { return errorBoxes_; }
    void ClearErrorCount() { errorBoxes_ = 0; }
    // A line on standard output or standard error (the line end is added); the progress bar makes
    // room for it and comes back after it.
    void Out(std::string_view line);
    void Err(std::string_view line);
    // Asks a line on the terminal (the question on standard error); false at the end of input.
    // Throws Stop with 128 + the signal when a stop signal comes while it waits.
    bool AskLine(std::string_view question, std::string* line);
    // The errno of the first write to standard output (or error) that failed; 0 while none did.
    int OutputLost() const { return outLost_; }
    int ErrorOutputLost() const { return errLost_; }

    // --- Backend ---
    bool WindowCreated(Window window) override;
    void WindowDestroyed(Window window) override;
    void WindowShown(Window, bool) override {}
    void ControlChanged(Window window, int id, Change change, std::string_view text,
                        int value) override;
    void Repaint(Window) override {}
    void RunModalLoop(Window window) override;
    Answer ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                          BoxKind kind) override;
    void Pump() override;
    bool ChooseFile(const FileChooser& chooser, std::string* path) override;
    bool BrowseForFolder(Window owner, const std::string& title, const std::string& startDirectory,
                         std::string* path) override;
    int RunMessageLoop() override;
    void PostQuit(int code) override { quitCode_ = code; }

  private:
    struct Bar {
        bool active = false;  // a transfer is under way
        bool drawn = false;   // the bar stands on the last line of standard error
        int percent = -1;     // shown last
        int printed = 0;      // plain lines: the last percentage printed
        std::chrono::steady_clock::time_point start;
        uint64_t startBytes = 0;
    };

    Reply* FindReply(Ask kind, std::string_view question, bool* again);
    std::string AskOnTerminal(Ask kind, std::string_view question, const Reply& reply,
                              const AnswerCheck& check);
    bool TakeFile(std::string_view title, bool save, std::string* path);
    void Line(int fd, std::string_view line);
    void Write(int fd, std::string_view text);
    void Progress(int percent);
    void DrawBar();
    void EraseBar();
    void EndBar();
    uint64_t Bytes() const { return counter_ ? counter_() : 0; }

    Streams streams_;
    bool errTty_ = false;
    std::vector<Reply> replies_;
    std::vector<AnswerCheck> checks_;  // by reply
    std::vector<bool> used_;
    std::vector<HoldRule> holds_;
    std::optional<unsigned> holdSeconds_;
    std::function<uint64_t()> counter_;
    std::map<int, std::function<void(Window)>> handlers_;
    std::map<Window, std::string> lastLine_;
    Bar bar_;
    size_t barLength_ = 0;            // characters of the bar drawn last
    bool barFinished_ = false;        // the last bar ended at 100 %
    bool questionHasCancel_ = false;  // the question being asked has a Cancel button
    int errorBoxes_ = 0;
    int quitCode_ = 0;
    int outLost_ = 0;
    int errLost_ = 0;
};

}  // namespace ui::terminal
