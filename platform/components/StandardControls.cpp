// Label, edit field, button, group box and status bar over their Qt widgets.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "platform/components/Application.h"
#include "platform/components/Controls.h"

namespace {

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// Tells its label when the font it draws with changes (set on it or on a parent).
class LabelWidget : public QLabel {
public:
    std::function<void()> onFontChange;

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && onFontChange)
            onFontChange();
    }
};

// Enter on the focused button clicks it, as Space does.
class ButtonWidget : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

TLabel::TLabel(TWinControl* parent) : TControl(parent, new LabelWidget)
{
    auto* label = static_cast<LabelWidget*>(Widget());
    // A caption is drawn from its top-left corner, whatever the height of its box.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->onFontChange = [this] {
        if (autoSize_)
            AdjustBounds();
    };
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_)
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    auto* label = static_cast<QLabel*>(Widget());
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

std::string TLabel::Caption() const
{
    return static_cast<QLabel*>(Widget())->text().toStdString();
}

void TLabel::SetCaption(const std::string& caption)
{
    static_cast<QLabel*>(Widget())->setText(ToQt(caption));
    if (autoSize_)
        AdjustBounds();
}

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, new QLineEdit) {}

std::string TEdit::Text() const
{
    return static_cast<QLineEdit*>(Widget())->text().toStdString();
}

void TEdit::SetText(const std::string& text)
{
    static_cast<QLineEdit*>(Widget())->setText(ToQt(text));
}

TButton::TButton(TWinControl* parent) : TWinControl(parent, new ButtonWidget)
{
    auto* button = static_cast<QPushButton*>(Widget());
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

std::string TButton::Caption() const
{
    return static_cast<QPushButton*>(Widget())->text().toStdString();
}

void TButton::SetCaption(const std::string& caption)
{
    static_cast<QPushButton*>(Widget())->setText(ToQt(caption));
}

void TButton::Click()
{
    Application().Deliver([this] {
        if (OnClick)
            OnClick(this);
    }, this);
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent, new QGroupBox) {}

std::string TGroupBox::Caption() const
{
    return static_cast<QGroupBox*>(Widget())->title().toStdString();
}

void TGroupBox::SetCaption(const std::string& caption)
{
    static_cast<QGroupBox*>(Widget())->setTitle(ToQt(caption));
}

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent, new QStatusBar)
{
    auto* bar = static_cast<QStatusBar*>(Widget());
    bar->setSizeGripEnabled(true);
    // The system's status-bar font, not the window's: every property set explicitly, so
    // that a font given to the window later does not reach the status line.
    QFont font = QApplication::font("QStatusBar");
    font.setResolveMask(QFont::AllPropertiesResolved);
    bar->setFont(font);
}

std::string TStatusBar::SimpleText() const
{
    return static_cast<QStatusBar*>(Widget())->currentMessage().toStdString();
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    auto* bar = static_cast<QStatusBar*>(Widget());
    if (text.empty())
        bar->clearMessage();
    else
        bar->showMessage(ToQt(text));
    if (OnTextSet)
        OnTextSet(text);
}
