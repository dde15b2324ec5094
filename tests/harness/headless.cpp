/*
 * Plays the user without a screen: tests queue steps, and the backend's callbacks take them from
 * the front while logging what happens, stamped with the time of the sys clock. All kinds of step
 * share one queue and only its front is considered, so steps must be queued in the order the
 * client will need them. Where the client needs a reaction that the front step does not provide,
 * Unexpected throws, and the exception unwinds the client code up to a handler such as the one in
 * Harness::Run. Plain message boxes need no step, and questions can fall back on a default answer.
 */
#include "headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/sys/clock.h"
#include "platform/ui/chooser_names.h"

namespace ui::headless {

// Leftover steps become a non-fatal test failure and not an exception, since this is a destructor.
ScriptedUser::~ScriptedUser() {
    // Only inside a test: benchmarks and fuzz targets queue answers that a run may not need.
    if (steps_.empty() || !::testing::UnitTest::GetInstance()->current_test_info()) return;
    std::string pending;
    for (const std::string& step : PendingSteps()) pending += "\n  " + step;
    ADD_FAILURE() << "the scripted user's script was not used up; left over:" << pending;
}

// An empty expectText accepts any question; otherwise the question's text has to contain it.
void ScriptedUser::AnswerQuestion(Answer answer, std::string expectText) {
    Step s;
    s.kind = Step::AnswerBox;
    s.answer = answer;
    s.expectText = std::move(expectText);
    steps_.push_back(std::move(s));
}

void ScriptedUser::ClickAfterPumps(int resource, int control, int pumps) {
    Step s;
    s.kind = Step::ClickAfter;
    s.resource = resource;
    s.control = control;
    s.pumps = pumps;
    steps_.push_back(std::move(s));
}

// The action receives the open dialog. It must end it, unless the next step is another action for
// the same resource.
void ScriptedUser::InModal(int resource, std::function<void(Window)> act) {
    Step s;
    s.kind = Step::ModalAction;
    s.resource = resource;
    s.act = std::move(act);
    steps_.push_back(std::move(s));
}

// The default serves only when no answer is at the front of the queue; a queued answer wins.
void ScriptedUser::SetDefaultQuestionAnswer(bool enabled, Answer answer) {
    defaultAnswer_ = enabled;
    defaultAnswerValue_ = answer;
}

std::vector<Event> ScriptedUser::EventsOf(Event::Kind kind) const {
    std::vector<Event> out;
    for (const auto& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

// A window without a template gives 0.
int ScriptedUser::ResourceOf(Window w) const {
    const DialogTemplate* t = TemplateOf(w);
    return t ? t->resource : 0;
}

// The lines of its list boxes are included so that a failure message shows what the user would
// have been looking at.
std::string ScriptedUser::Describe(Window w) const {
    const DialogTemplate* t = TemplateOf(w);
    if (!t) return "window";
    std::string d = "window " + std::to_string(t->resource) + " \"" + t->caption + "\"";
    for (int id : ControlIds(w)) {
        if (KindOf(w, id) != ControlKind::ListBox) continue;
        for (const auto& line : ListLines(w, id)) d += "\n  | " + line;
    }
    return d;
}

// Never returns. Callers rely on that: after their check they take the front step without testing
// for an empty queue again.
void ScriptedUser::Unexpected(const std::string& what) {
    throw UnexpectedInteraction("the scripted user did not expect " + what);
}

bool ScriptedUser::WindowCreated(Window w) {
    const DialogTemplate* t = TemplateOf(w);
    // A window chosen to fail is refused before anything is logged, so it leaves no opened event.
    if (t && failResource_ != 0 && t->resource == failResource_) return false;
    Event e;
    e.kind = Event::WindowOpened;
    e.resource = ResourceOf(w);
    e.caption = t ? t->caption : "";
    e.owner = OwnerOf(w);
    e.timeUs = sys::NowUs();
    events_.push_back(std::move(e));
    return true;
}

void ScriptedUser::WindowDestroyed(Window w) {
    Event e;
    e.kind = Event::WindowClosed;
    e.resource = ResourceOf(w);
    e.timeUs = sys::NowUs();
    events_.push_back(std::move(e));
}

// Changes other than those handled here are dropped. Added and inserted lines are logged alike,
// without their position, and a position counts only for a progress bar, so moving a slider logs
// nothing.
void ScriptedUser::ControlChanged(Window w, int id, Change change, std::string_view text,
                                  int value) {
    if (change == Change::ListAdd || change == Change::ListInsert) {
        Event e;
        e.kind = Event::ListLine;
        e.resource = ResourceOf(w);
        e.control = id;
        e.text = std::string(text);
        e.timeUs = sys::NowUs();
        events_.push_back(std::move(e));
    } else if (change == Change::Position && KindOf(w, id) == ControlKind::ProgressBar) {
        Event e;
        e.kind = Event::Progress;
        e.resource = ResourceOf(w);
        e.control = id;
        e.value = value;
        e.timeUs = sys::NowUs();
        events_.push_back(std::move(e));
    } else if (change == Change::Picture) {
        if (const Picture* picture = CanvasPicture(w, id)) {
            const std::pair<int, int> key{ResourceOf(w), id};
            // Stored by resource and control, not by window, so the last picture can still be
            // asked for after the window has closed.
            pictures_[key] = *picture;
            ++presents_[key];
        }
    }
}

// Null when this control has never presented a picture.
const Picture* ScriptedUser::PresentedPicture(int resource, int control) const {
    auto it = pictures_.find({resource, control});
    return it == pictures_.end() ? nullptr : &it->second;
}

int ScriptedUser::Presents(int resource, int control) const {
    auto it = presents_.find({resource, control});
    return it == presents_.end() ? 0 : it->second;
}

// A dialog that has already ended uses no step. Otherwise one step runs per turn until the dialog
// is ended.
void ScriptedUser::RunModalLoop(Window w) {
    int resource = ResourceOf(w);
    while (!ModalEnded(w)) {
        if (steps_.empty() || steps_.front().kind != Step::ModalAction ||
            steps_.front().resource != resource)
            Unexpected("the modal dialog " + Describe(w));
        // The step leaves the queue before it runs, because its action may open another modal
        // dialog, which then finds its own step at the front.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step.act(w);
        // Checked here as well as at the top of the loop so that the message can tell a dialog its
        // script failed to close from one that was never expected.
        if (!ModalEnded(w) && (steps_.empty() || steps_.front().kind != Step::ModalAction ||
                               steps_.front().resource != resource))
            Unexpected("the modal dialog " + Describe(w) + " to stay open after its script");
    }
}

Answer ScriptedUser::ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                                    BoxKind kind) {
    Event e;
    e.kind = Event::Box;
    e.resource = ResourceOf(owner);
    e.caption = std::string(caption);
    e.text = std::string(text);
    e.box = kind;
    e.owner = owner;
    e.timeUs = sys::NowUs();
    // Logged before any check, so even an unexpected question appears among the events. The event
    // is copied, as its text is still needed below.
    events_.push_back(e);
    if (!steps_.empty() && steps_.front().kind == Step::BoxAction &&
        e.text.find(steps_.front().expectText) != std::string::npos) {
        // An action runs for any kind of box whose text contains the expected part, but it does
        // not answer it: a question still needs its own answer, which must come next in the queue.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step.act(owner);
    }
    // Boxes without a choice are simply confirmed and use up no answer.
    if (kind != BoxKind::YesNo && kind != BoxKind::YesNoCancel) return Answer::Ok;

    std::string what = "the question \"" + e.text + "\" [" + e.caption + "]";
    if (steps_.empty() || steps_.front().kind != Step::AnswerBox) {
        if (defaultAnswer_) return defaultAnswerValue_;
        Unexpected(what);
    }
    // The answer is consumed even when one of the two checks below then rejects it.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (!step.expectText.empty() && e.text.find(step.expectText) == std::string::npos)
        Unexpected(what + " (the script expected \"" + step.expectText + "\")");
    if (kind == BoxKind::YesNo && step.answer == Answer::Cancel)
        Unexpected(what + " to be cancelled: it has no Cancel button");
    return step.answer;
}

// Does at most one scripted thing per call. An action step runs at once; a click step waits for
// its window; with neither, an enabled default button means the client waits for a user who will
// not come, and that is an error.
void ScriptedUser::Pump() {
    ++pumps_;
    if (!steps_.empty() && steps_.front().kind == Step::PumpAction) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step.act(kNoWindow);
        return;
    }
    // A scripted click on a modeless window comes after its number of pumps.
    if (!steps_.empty() && steps_.front().kind == Step::ClickAfter) {
        Step& s = steps_.front();
        for (Window w : Windows()) {
            // Pumps count only while the target control exists on a modeless window and is
            // enabled.
            if (IsModal(w) || ResourceOf(w) != s.resource || !IsEnabled(w, s.control)) continue;
            // With pumps = 2 the first two such pumps only count and the third clicks; with 0 the
            // first one clicks.
            if (pumpsInStep_ < s.pumps) {
                ++pumpsInStep_;
                return;
            }
            // Copied because s refers to the front step, which the next line destroys.
            int control = s.control;
            steps_.pop_front();
            pumpsInStep_ = 0;
            Event e;
            e.kind = Event::Click;
            e.resource = ResourceOf(w);
            e.control = control;
            e.timeUs = sys::NowUs();
            events_.push_back(std::move(e));
            // The click comes last: its handler may pump again and must find the step gone and the
            // counter at zero.
            UserClick(w, control);
            return;
        }
    }
    // An enabled default button of a modeless window is a wait for the user.
    for (Window w : Windows()) {
        // Modal dialogs are driven by RunModalLoop, so their buttons are no wait here.
        if (IsModal(w)) continue;
        for (int id : ControlIds(w)) {
            if (KindOf(w, id) != ControlKind::DefaultButton || !IsEnabled(w, id)) continue;
            // Reached with a click step only while its own control cannot be clicked yet. A click
            // due on the same window is enough to accept the wait, even if it is meant for another
            // control.
            bool scripted = !steps_.empty() && steps_.front().kind == Step::ClickAfter &&
                            steps_.front().resource == ResourceOf(w);
            if (!scripted)
                Unexpected("a wait for the button " + std::to_string(id) + " of " + Describe(w));
        }
    }
}

}  // namespace ui::headless

namespace ui::headless {

// An empty text stands for cancelling the chooser or folder browser.
void ScriptedUser::AnswerFile(std::string pathOrName) {
    Step s;
    s.kind = Step::AnswerFile;
    s.text = std::move(pathOrName);
    steps_.push_back(std::move(s));
}

// The action gets no window. One of the loop's actions has to lead to PostQuit, or the loop runs
// out of steps and throws.
void ScriptedUser::InLoop(std::function<void(Window)> act) {
    Step s;
    s.kind = Step::LoopAction;
    s.act = std::move(act);
    steps_.push_back(std::move(s));
}

void ScriptedUser::DuringPump(std::function<void(Window)> act) {
    Step s;
    s.kind = Step::PumpAction;
    s.act = std::move(act);
    steps_.push_back(std::move(s));
}

// Lists the steps in queue order, so the first entry is the one the client never reached.
std::vector<std::string> ScriptedUser::PendingSteps() const {
    std::vector<std::string> out;
    for (const Step& s : steps_) {
        switch (s.kind) {
            case Step::AnswerBox:
                out.push_back("an answer to a question" +
                              (s.expectText.empty() ? "" : " holding \"" + s.expectText + "\""));
                break;
            case Step::ClickAfter:
                out.push_back("a click on control " + std::to_string(s.control) + " of window " +
                              std::to_string(s.resource));
                break;
            case Step::ModalAction:
                out.push_back("an action in the modal dialog " + std::to_string(s.resource));
                break;
            case Step::AnswerFile:
                out.push_back(s.text.empty() ? "a cancelled file chooser or folder browser"
                                             : "the file or folder \"" + s.text + "\"");
                break;
            case Step::LoopAction:
                out.push_back("an action in the message loop");
                break;
            case Step::PumpAction:
                out.push_back("an action during a pump");
                break;
            case Step::BoxAction:
                out.push_back("an action while a box holding \"" + s.expectText + "\" is shown");
                break;
        }
    }
    return out;
}

size_t ScriptedUser::DiscardSteps() {
    size_t n = steps_.size();
    steps_.clear();
    // The count belongs to the front step; without the reset the next click would come too early.
    pumpsInStep_ = 0;
    return n;
}

void ScriptedUser::DuringBox(std::string textPart, std::function<void()> act) {
    Step s;
    s.kind = Step::BoxAction;
    s.expectText = std::move(textPart);
    // Steps hold actions that take a window, so the argument is accepted here and ignored.
    s.act = [act = std::move(act)](Window) { act(); };
    steps_.push_back(std::move(s));
}

void ScriptedUser::MoveSlider(Window w, int id, int position) {
    const std::string what = "a move of control " + std::to_string(id) + " of " + Describe(w);
    if (!IsWindow(w) || KindOf(w, id) != ControlKind::Slider) Unexpected(what + ": no slider");
    if (!IsEnabled(w, id)) Unexpected(what + ": the slider is disabled");
    int low = 0, high = 0;
    GetRange(w, id, &low, &high);
    // The two bounds may come in either order: a range from 100 to 0 accepts the same positions as
    // one from 0 to 100.
    if (position < std::min(low, high) || position > std::max(low, high))
        Unexpected(what + " to " + std::to_string(position) + ", outside its range " +
                   std::to_string(low) + "-" + std::to_string(high));
    UserSetPosition(w, id, position);
}

// Shared by the file choosers and the folder browser. The request is logged before the script is
// checked, and the result is false for a cancel, with *answer left empty.
bool ScriptedUser::TakeFileAnswer(const std::string& what, const std::string& startDirectory,
                                  std::string* answer) {
    Event e;
    e.kind = Event::Chooser;
    e.caption = what;
    e.text = startDirectory;
    e.timeUs = sys::NowUs();
    events_.push_back(e);
    if (steps_.empty() || steps_.front().kind != Step::AnswerFile) Unexpected(what);
    *answer = std::move(steps_.front().text);
    steps_.pop_front();
    return !answer->empty();
}

// A cancel returns before *path is written. A bare name is placed in the start directory, so
// "a.ini" with "/tmp/x" becomes "/tmp/x/a.ini"; a name with any directory part is used as it is.
bool ScriptedUser::ChooseFile(const FileChooser& chooser, std::string* path) {
    std::string what =
        std::string(chooser.save ? "the save" : "the open") + " chooser \"" + chooser.title + "\"";
    std::string answer;
    if (!TakeFileAnswer(what, chooser.startDirectory, &answer)) return false;
    std::filesystem::path p(answer);
    if (!p.has_parent_path() && !chooser.startDirectory.empty())
        p = std::filesystem::path(chooser.startDirectory) / p;
    // The default extension as the desktop's choosers add it to a typed name without one.
    p = chooser.save ? SavedName(p.string(), chooser.defaultExtension)
                     : OpenedName(p.string(), chooser.defaultExtension);
    // Opening needs an existing regular file, tested after the extension is added; saving may name
    // a new one.
    if (!chooser.save && !std::filesystem::is_regular_file(p))
        Unexpected(what + " to accept " + p.string() + ", which does not exist");
    *path = p.string();
    return true;
}

// The answer is passed on as written, with no start directory joined and no check that it exists.
// Unlike ChooseFile, a cancel leaves *path empty.
bool ScriptedUser::BrowseForFolder(Window, const std::string& title,
                                   const std::string& startDirectory, std::string* path) {
    return TakeFileAnswer("the folder browser \"" + title + "\"", startDirectory, path);
}

int ScriptedUser::RunMessageLoop() {
    // A quit posted before the loop runs ends it at once.
    while (!quit_) {
        if (steps_.empty() || steps_.front().kind != Step::LoopAction)
            Unexpected("the message loop to go on: nothing in the script ends it");
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step.act(kNoWindow);
    }
    // Cleared so that a later loop does not end at once on the old request.
    quit_ = false;
    return quitCode_;
}

// Only sets the flag: the action that posts it still runs to its end, and the loop stops before
// taking another step. A second call replaces the code.
void ScriptedUser::PostQuit(int code) {
    quit_ = true;
    quitCode_ = code;
}

}  // namespace ui::headless
