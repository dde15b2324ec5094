// A backend for running the client from a terminal: message boxes and status lines are printed,
// waits for OK end by themselves, questions are answered No/Cancel and dialogs are cancelled.
#pragma once

#include <cstdio>

#include "platform/ui/backend.h"

namespace ui {

class TerminalBackend : public Backend {
public:
    explicit TerminalBackend(FILE* out = stdout) : out_(out) {}
    bool WindowCreated(Window) override { return true; }
    void WindowDestroyed(Window) override {}
    void WindowShown(Window, bool) override {}
    void ControlChanged(Window window, int id, Change change, std::string_view text,
                        int value) override;
    void Repaint(Window) override {}
    void RunModalLoop(Window window) override;
    Answer ShowMessageBox(Window owner, std::string_view text, std::string_view caption,
                          BoxKind kind) override;
    void Pump() override;
    bool ChooseFile(const FileChooser& chooser, std::string* path) override;
    bool BrowseForFolder(Window owner, const std::string& title,
                         const std::string& startDirectory, std::string* path) override;
    int RunMessageLoop() override { return quitCode_; }
    void PostQuit(int code) override { quitCode_ = code; }

private:
    FILE* out_;
    int quitCode_ = 0;
};

}  // namespace ui
