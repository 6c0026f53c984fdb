#pragma once
// A top-level window. Its controls sit in a client area that keeps its size when the
// window grows and scrolls when the window is made smaller than it.
#include <string>

#include "platform/components/Controls.h"

class QScrollArea;
class TBottomAligner;

class TForm : public TWinControl {
public:
    TForm();
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // Outer position and size of the window, frame included.
    void SetWindowBounds(int left, int top, int width, int height);
    // The area where the controls are laid out; below this size the window scrolls.
    void SetClientExtent(int width, int height);

    // Keeps `control` along the bottom edge of the client area across its whole width.
    void AlignBottom(TControl* control);

    QWidget* ClientWidget() const override;
    QScrollArea* ScrollArea() const { return scrollArea_; }

    void Show();
    void Close();

    TNotifyEvent OnCreate;

private:
    void ApplyWindowBounds();

    QScrollArea* scrollArea_;
    QWidget* client_;
    TBottomAligner* bottomAligner_;
    // The requested outer bounds, applied again once the window has its frame.
    int boundsLeft_ = 0, boundsTop_ = 0, boundsWidth_ = 0, boundsHeight_ = 0;
    bool boundsPending_ = false;
};
