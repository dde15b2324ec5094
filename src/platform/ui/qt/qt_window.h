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
#include "platform/ui/qt/qt_controls.h"
#include "platform/ui/qt/qt_layout.h"

class QPushButton;

namespace ui::qt {

class DialogWindow : public QDialog, private ControlHost {
  public:
    // `afterAction` runs after every user action (the backend ends modal loops there).
    DialogWindow(Window handle, const DialogTemplate& tmpl, QWidget* owner, bool modal,
                 std::function<void()> afterAction);

    Window Handle() const override { return handle_; }
    const DialogUnits& Units() const override { return units_; }
    // The widget of a numbered control; nullptr when there is none.
    QWidget* Control(int id) const;

    // Shows a change of the model on the control's widget; sends no command.
    void Mirror(int id, Change change, std::string_view text, int value) override;
    // Sliders and progress bars: the model's range and position.
    void MirrorRange(int id, int low, int high, int position);

    // The window is gone from the model: it hides and no user action reaches the model any more.
    void Retire();
    bool Retired() const override { return retired_; }
    // Whether one of this window's user actions is running (it must not be deleted at once).
    bool InUserAction() const { return depth_ > 0; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Entry {
        const ControlTemplate* tmpl;
        const ControlAdapter* adapter;
        QWidget* widget;
        int radioGroup = -1;
        int names = -1;  // labels: the entry whose accessible name is this label's text
        int extra = 0;   // texts that grow: pixels added below the template's height
    };

    // ControlHost
    QObject* Context() override { return this; }
    bool Quiet() const override { return mirroring_ || retired_; }
    void UserAction(const std::function<void()>& act) override;
    void Restore(int id) override;
    void ClickRadio(int id) override;

    ControlRef Of(const Entry& e) { return ControlRef{*e.tmpl, e.widget, *this}; }
    void LinkNames();
    void SetWidgetText(const Entry& e, std::string_view text);
    // Texts that grow get the lines they need; what lies below them moves down.
    void Relayout();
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
