#pragma once
// The log's scroll bars. A large download changes the vertical bar's range on every turn of
// the event loop, yet once the log is long its handle sits at the bottom at its smallest
// size and the bar looks the same: it is repainted only when what it shows changes.
#include <QRect>
#include <QScrollBar>

class LogViewScrollBar : public QScrollBar {
public:
    explicit LogViewScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the bar's picture depends on besides its style, size and the mouse.
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look& other) const
        {
            return handle == other.handle && atMinimum == other.atMinimum && atMaximum == other.atMaximum;
        }
    };
    Look CurrentLook() const;

    Look painted_;
    bool paintedValid_ = false;
    bool lookQueued_ = false;
};
