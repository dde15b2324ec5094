// The default backend of the programs until a real one is installed: it shows nothing and
// refuses every window and question, so that code running without a screen fails cleanly
// instead of waiting for an answer that cannot come.
#include "platform/ui/backend.h"

namespace ui {
namespace {

class NullBackend : public Backend {
  public:
    bool WindowCreated(Window) override { return false; }
    void WindowDestroyed(Window) override {}
    void WindowShown(Window, bool) override {}
    void ControlChanged(Window, int, Change, std::string_view, int) override {}
    void Repaint(Window) override {}
    void RunModalLoop(Window window) override { EndDialog(window, -1); }
    Answer ShowMessageBox(Window, std::string_view, std::string_view, BoxKind) override {
        return Answer::Cancel;
    }
    void Pump() override {}
    bool ChooseFile(const FileChooser&, std::string*) override { return false; }
    bool BrowseForFolder(Window, const std::string&, const std::string&, std::string*) override {
        return false;
    }
    int RunMessageLoop() override {
        int code = quitCode_;
        quitCode_ = 0;
        return code;
    }
    void PostQuit(int code) override { quitCode_ = code; }

  private:
    int quitCode_ = 0;
};

NullBackend g_nullBackend;
Backend* g_backend = &g_nullBackend;

}  // namespace

Backend& CurrentBackend() {
    return *g_backend;
}
void SetBackend(Backend* backend) {
    g_backend = backend ? backend : &g_nullBackend;
}

}  // namespace ui
