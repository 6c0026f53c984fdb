#pragma once
// The log's find window: Ctrl+F in the log opens it, Enter or F3 finds the next match,
// Shift+Enter or Shift+F3 the previous one (also from the log), case-insensitively and
// wrapping around; a match is selected in the log and scrolled into sight.
#include <QWidget>

class QLabel;
class QLineEdit;
class LogView;

class LogFindWindow : public QWidget {
    Q_OBJECT
public:
    // A tool window of the log's window; also installs the log's shortcuts.
    explicit LogFindWindow(LogView* view);

    // Opens the window with the log's selection (one line of it) as the text to find.
    void Open();
    void SetText(const QString& text);
    // Selects the next (or previous) match from the log's selection; false when there is none.
    bool FindNext();
    bool FindPrevious();
    // "" or "Not found".
    QString Message() const;

private:
    bool Find(bool forward);

    LogView* view_;
    QLineEdit* edit_;
    QLabel* message_;
};
