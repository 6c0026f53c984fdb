/*
 * Connects a line edit, two buttons and the shortcuts to one search routine. The log's own
 * selection is the only search position: each search starts from its edge, and a hit becomes the
 * new selection, from which the next search goes on. The window is a child of the log, which
 * therefore owns it.
 */
#include "platform/components/LogFindWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

#include "platform/components/LogFind.h"
#include "platform/components/LogView.h"

namespace {

// The shortcut works only while `on` or a child inside the same window has the focus. This tool
// window counts as separate from the log, so keys meant for both are added to each.
void AddShortcut(QWidget* on, const QKeySequence& keys, const std::function<void()>& action)
{
    auto* shortcut = new QShortcut(keys, on);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, on, action);
}

}  // namespace

LogFindWindow::LogFindWindow(LogView* view)
    : QWidget(view, Qt::Tool), view_(view), edit_(new QLineEdit(this)), message_(new QLabel(this))
{
    setObjectName(QStringLiteral("LogFindWindow"));
    setWindowTitle(tr("Find"));
    edit_->setObjectName(QStringLiteral("find-text"));
    edit_->setAccessibleName(tr("Find"));
    auto* next = new QPushButton(tr("Find &Next"), this);
    next->setObjectName(QStringLiteral("find-next"));
    auto* previous = new QPushButton(tr("Find &Previous"), this);
    previous->setObjectName(QStringLiteral("find-previous"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(edit_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(message_);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { FindPrevious(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // textEdited comes from the user's typing only, not from setText, so SetText clears the
    // message itself.
    connect(edit_, &QLineEdit::textEdited, message_, &QLabel::clear);

    AddShortcut(view, QKeySequence::Find, [this] { Open(); });
    for (QWidget* on : {static_cast<QWidget*>(view), static_cast<QWidget*>(this)}) {
        AddShortcut(on, QKeySequence::FindNext, [this] { FindNext(); });
        AddShortcut(on, QKeySequence::FindPrevious, [this] { FindPrevious(); });
    }
    AddShortcut(this, QKeySequence(Qt::SHIFT | Qt::Key_Return), [this] { FindPrevious(); });
    AddShortcut(this, QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void LogFindWindow::Open()
{
    const std::string selected = view_->SelectedText();
    // A selection spanning lines could never be found by a line-wise search, so the previous text
    // stays.
    if (!selected.empty() && selected.find('\n') == std::string::npos)
        SetText(QString::fromStdString(selected));
    show();
    raise();
    activateWindow();
    edit_->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, typing replaces the old text at once.
    edit_->selectAll();
}

void LogFindWindow::SetText(const QString& text)
{
    edit_->setText(text);
    message_->clear();
}

bool LogFindWindow::FindNext()
{
    return Find(true);
}

bool LogFindWindow::FindPrevious()
{
    return Find(false);
}

QString LogFindWindow::Message() const
{
    return message_->text();
}

bool LogFindWindow::Find(bool forward)
{
    const LogNeedle needle(edit_->text());
    if (needle.Empty())
        return false;
    // Starting at the selection's edges steps past the current match: with 10 to 14 selected,
    // forward looks from 14 and backward for a start below 10. A sole match is found again by
    // wrapping.
    const size_t selectionStart = std::min(view_->AnchorOffset(), view_->CaretOffset());
    const size_t selectionEnd = std::max(view_->AnchorOffset(), view_->CaretOffset());
    const auto match = FindInLog(*view_, needle, forward ? selectionEnd : selectionStart, forward);
    if (!match) {
        message_->setText(tr("Not found"));
        return false;
    }
    message_->clear();
    view_->SetSelection(match->start, match->end);
    return true;
}
