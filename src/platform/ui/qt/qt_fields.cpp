// Edit fields of one line and of several.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <string>

#include "platform/ui/qt/qt_controls.h"
#include "platform/ui/qt/qt_text.h"

namespace ui::qt {
namespace {

// A multi-line field. Without "want return" Enter belongs to the dialog (its default button)
// and Ctrl+Enter makes the new line; Tab always moves on to the next control.
class MultiLineField : public QPlainTextEdit {
  public:
    MultiLineField(bool wantReturn, QWidget* parent)
        : QPlainTextEdit(parent), wantReturn_(wantReturn) {
        setTabChangesFocus(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !wantReturn_) {
            if (event->modifiers() & Qt::ControlModifier) {
                insertPlainText(QStringLiteral("\n"));
                return;
            }
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

  private:
    bool wantReturn_;
};

// Letters typed in lower case become capitals as they are typed or pasted.
class UppercaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// What both fields share: the text the user changes is the model's text.
class TextField : public ControlAdapter {
  public:
    void Restore(const ControlRef& c) const override {
        const std::string model = GetText(c.host.Handle(), c.Id());
        if (TextOf(c.widget) != model) c.host.Mirror(c.Id(), Change::Text, model, 0);
    }
    bool NamedByLabel() const override { return true; }

  protected:
    // The widget's text in the model's form.
    virtual std::string TextOf(const QWidget* widget) const = 0;

    // A text the user changed becomes the model's; one the model did not take is put back.
    static void TextChanged(ControlHost& host, int id, const std::string& text) {
        if (text == GetText(host.Handle(), id)) return;
        host.UserAction([&] { UserSetText(host.Handle(), id, text); });
        host.Restore(id);
    }
};

class Edit : public TextField {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame((c.style & kBorder) != 0);
        // Read-only: the text still scrolls and can be selected and copied.
        edit->setReadOnly((c.style & kReadOnly) != 0);
        if (c.style & kUppercase) edit->setValidator(new UppercaseValidator(edit));
        return edit;
    }
    // textChanged, not textEdited: a text put in by an assistive tool is the user's too.
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        QObject::connect(static_cast<QLineEdit*>(c.widget), &QLineEdit::textChanged, host.Context(),
                         [&host, id](const QString& shown) {
                             if (host.Quiet()) return;
                             TextChanged(host, id, ToModel(shown));
                         });
    }
    void SetText(const ControlRef& c, const QString& text) const override {
        auto* edit = static_cast<QLineEdit*>(c.widget);
        edit->setText(text);
        // A text to read starts at its beginning; the rest is scrolled to.
        if (edit->isReadOnly()) edit->setCursorPosition(0);
    }

  protected:
    std::string TextOf(const QWidget* widget) const override {
        return ToModel(static_cast<const QLineEdit*>(widget)->text());
    }
};

class MultiLineEdit : public TextField {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        auto* edit = new MultiLineField((c.style & kWantReturn) != 0, parent);
        if (!(c.style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode((c.style & kAutoHScroll) ? QPlainTextEdit::NoWrap
                                                       : QPlainTextEdit::WidgetWidth);
        return edit;
    }
    // Qt also reports changes that leave the text as it was: those are no action.
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        auto* edit = static_cast<QPlainTextEdit*>(c.widget);
        QObject::connect(edit, &QPlainTextEdit::textChanged, host.Context(), [&host, id, edit] {
            if (host.Quiet()) return;
            TextChanged(host, id, MultiLineToModel(edit->toPlainText()));
        });
    }
    void SetText(const ControlRef& c, const QString& text) const override {
        static_cast<QPlainTextEdit*>(c.widget)->setPlainText(text);
    }

  protected:
    std::string TextOf(const QWidget* widget) const override {
        return MultiLineToModel(static_cast<const QPlainTextEdit*>(widget)->toPlainText());
    }
};

}  // namespace

const ControlAdapter& EditControl() {
    static const Edit adapter;
    return adapter;
}

const ControlAdapter& MultiLineEditControl() {
    static const MultiLineEdit adapter;
    return adapter;
}

}  // namespace ui::qt
