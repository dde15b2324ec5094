// A window of the Qt backend: a QDialog built from a dialog template. It mirrors the model's
// changes on its widgets without echo, and turns what the user does on them into the model's
// user actions (one command per action).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_layout.h"

class QPushButton;

namespace ui::qt {

class DialogWindow : public QDialog {
  public:
    // `afterAction` runs after every user action (the backend ends modal loops there).
    DialogWindow(Window handle, const DialogTemplate& tmpl, QWidget* owner, bool modal,
                 std::function<void()> afterAction);

    Window Handle() const { return handle_; }
    const DialogUnits& Units() const { return units_; }
    // The widget of a numbered control; nullptr when there is none.
    QWidget* Control(int id) const;

    // Shows a change of the model on the control's widget; sends no command.
    void Mirror(int id, Change change, std::string_view text, int value);
    // Sliders and progress bars: the model's range and position.
    void MirrorRange(int id, int low, int high, int position);

    // The window is gone from the model: it hides and no user action reaches the model any more.
    void Retire();
    bool Retired() const { return retired_; }
    // Whether one of this window's user actions is running (it must not be deleted at once).
    bool InUserAction() const { return depth_ > 0; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Entry {
        int id;
        ControlKind kind;
        unsigned style;
        QWidget* widget;
        const ControlTemplate* tmpl;
        bool mnemonicTarget = false;  // labels: a following control takes the mnemonic
        int radioGroup = -1;
        int names = -1;  // labels: the entry whose accessible name is this label's text
        int extra = 0;   // read-only texts: pixels added below the template's height
    };

    QWidget* Build(const ControlTemplate& c);
    void Connect(const Entry& e);
    void LinkNames();
    void SetWidgetText(const Entry& e, std::string_view text);
    // Read-only texts get the lines their text needs; what lies below them moves down.
    void Relayout();
    void UserAction(const std::function<void()>& act);
    void SyncChecked(int id);
    void SyncText(int id);
    void SyncSelection(int id);
    void ClickRadio(int id);
    const Entry* Find(int id) const;

    Window handle_;
    const DialogTemplate& tmpl_;
    DialogUnits units_;
    bool plainFrame_;
    std::vector<Entry> entries_;
    std::map<int, size_t> byId_;
    std::vector<std::vector<int>> radioGroups_;
    QPushButton* defaultButton_ = nullptr;
    std::function<void()> afterAction_;
    int depth_ = 0;
    bool mirroring_ = false;
    bool retired_ = false;
};

}  // namespace ui::qt
