// Label, edit field, button, group box and status bar over their Qt widgets.
#include <QApplication>
#include <QFont>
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

}  // namespace

TLabel::TLabel(TWinControl* parent) : TControl(parent, new QLabel)
{
    // A caption is drawn from its top-left corner, whatever the height of its box.
    static_cast<QLabel*>(Widget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string TLabel::Caption() const
{
    return static_cast<QLabel*>(Widget())->text().toStdString();
}

void TLabel::SetCaption(const std::string& caption)
{
    static_cast<QLabel*>(Widget())->setText(ToQt(caption));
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

TButton::TButton(TWinControl* parent) : TWinControl(parent, new QPushButton)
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
    });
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
