// The headless backend: no screen. A scripted user answers what a person would, and every message
// box, status line and progress value is recorded in order. Anything the script did not expect
// (a question, a modal dialog, a wait for a button) aborts the run at once with
// UnexpectedInteraction, so a headless run never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace ui::headless {

struct UnexpectedInteraction : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Event {
    enum Kind { Box, ListLine, Progress, WindowOpened, WindowClosed, Click, Chooser } kind = Box;
    int resource = 0;  // the window's template resource (0 for boxes without owner info)
    int control = 0;
    std::string caption;  // boxes: caption; windows: caption of the template
    std::string text;     // boxes: text; list lines: the line; choosers: the start directory
    BoxKind box = BoxKind::Plain;
    int value = 0;  // progress: position
    Window owner = kNoWindow;
    uint64_t timeUs = 0;
};

// One step of the script.
struct Step {
    enum Kind {
        AnswerBox,    // the next question (yes/no, yes/no/cancel) gets `answer`
        ClickAfter,   // after `pumps` pumps, click `control` in the modeless window `resource`
        ModalAction,  // act in the modal dialog `resource`
        AnswerFile,   // the next file chooser or folder browser gets `text` (empty: cancel)
        LoopAction,   // the message loop runs `act` (e.g. a click on the main window)
        PumpAction,   // the next pump runs `act` (the user acts while a command waits)
        BoxAction,    // while the next box whose text holds `expectText` is shown, run `act`
    } kind = AnswerBox;
    Answer answer = Answer::Ok;
    int resource = 0;
    int control = 0;
    int pumps = 0;
    std::string expectText;  // AnswerBox: when not empty, the question must contain it
    std::string text;        // AnswerFile: the path or name the user types or picks
    // ModalAction: what to do with the open dialog; returns normally when done.
    std::function<void(Window)> act;
};

class ScriptedUser : public Backend {
  public:
    ScriptedUser() = default;
    // Inside a test, fails it when the script was not used up (see DiscardSteps).
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // --- the script ---
    void AnswerQuestion(Answer answer, std::string expectText = {});
    void ClickAfterPumps(int resource, int control, int pumps);
    void InModal(int resource, std::function<void(Window)> act);
    // The next file chooser gets this name: a bare name is taken in the chooser's start
    // directory; in a save chooser it gets the default extension when it has none, in an open
    // chooser it is taken as typed when that file exists, else with the default extension when
    // it has none, as the desktop's choosers do. An open chooser refuses a file that does not
    // exist (the test fails).
    void AnswerFile(std::string pathOrName);
    void CancelFile() { AnswerFile(""); }
    void AnswerFolder(std::string path) { AnswerFile(std::move(path)); }
    // The message loop runs this next (clicks on the main window and the like).
    void InLoop(std::function<void(Window)> act);
    // The next pump runs this (what the user does while a command waits in a window).
    void DuringPump(std::function<void(Window)> act);
    // While the next box whose text holds `textPart` is shown, this runs (the user, or the
    // world, changes something before the box is answered); a question is then answered by the
    // step after this one.
    void DuringBox(std::string textPart, std::function<void()> act);
    // Moves a slider of an open dialog as a person can: only a slider, only while it is
    // enabled, only to a position within its range (anything else fails the run); the dialog
    // then gets the move.
    void MoveSlider(Window w, int id, int position);
    // OK-only boxes are acknowledged by themselves; this also answers questions with `answer`
    // when nothing is scripted for them (off by default).
    void SetDefaultQuestionAnswer(bool enabled, Answer answer = Answer::Yes);
    bool ScriptDone() const { return steps_.empty(); }
    size_t StepsLeft() const { return steps_.size(); }
    // The steps not yet used, each in a few words, in script order.
    std::vector<std::string> PendingSteps() const;
    // Drops the steps not yet used; returns how many there were.
    size_t DiscardSteps();

    // --- what happened ---
    const std::vector<Event>& Events() const { return events_; }
    std::vector<Event> EventsOf(Event::Kind kind) const;
    int Pumps() const { return pumps_; }
    void ClearEvents() { events_.clear(); }
    // What a canvas last showed: the picture of its last present, by the window's template
    // resource and the control; it stays after the window is gone. nullptr before any present.
    const Picture* PresentedPicture(int resource, int control) const;
    int Presents(int resource, int control) const;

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
    void PostQuit(int code) override;

    // Tests make window creation fail for a resource (e.g. a status window that cannot open).
    void FailCreationOf(int resource) { failResource_ = resource; }

  private:
    bool TakeFileAnswer(const std::string& what, const std::string& startDirectory,
                        std::string* answer);
    [[noreturn]] void Unexpected(const std::string& what);
    int ResourceOf(Window w) const;
    std::string Describe(Window w) const;

    std::deque<Step> steps_;
    std::vector<Event> events_;
    std::map<std::pair<int, int>, Picture> pictures_;
    std::map<std::pair<int, int>, int> presents_;
    int pumps_ = 0;
    int pumpsInStep_ = 0;
    int failResource_ = 0;
    bool defaultAnswer_ = false;
    bool quit_ = false;
    int quitCode_ = 0;
    Answer defaultAnswerValue_ = Answer::Yes;
};

}  // namespace ui::headless
