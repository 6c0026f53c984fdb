#pragma once
// Visual controls over Qt widgets. Positions are in pixels, relative to the parent's
// client area. Texts are UTF-8.
#include <cstdint>
#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/components/Component.h"

class TWinControl;

class TControl : public TComponent {
public:
    ~TControl() override;
    QWidget* Widget() const { return widget_; }
    TWinControl* Parent() const { return parent_; }

    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    bool Enabled() const;
    void SetEnabled(bool enabled);

protected:
    // Takes ownership of `widget` and places it in the parent's client area.
    TControl(TWinControl* parent, QWidget* widget);

private:
    TWinControl* parent_;
    // Guarded: a parent's widget deletes its children's widgets with it.
    QPointer<QWidget> widget_;
    // Holds the focus while this control is disabled with it.
    QPointer<QWidget> focusHolder_;
};

// A control that can hold the focus and other controls.
class TWinControl : public TControl {
public:
    // Where child controls are placed.
    virtual QWidget* ClientWidget() const { return Widget(); }
    // Position in the parent's tab order (0 first); the parent chains its children by it.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

protected:
    using TControl::TControl;

private:
    int tabOrder_ = -1;
};

// Chains the focus of every control below `parent` (group boxes descended into) by their
// tab order, so that Tab walks them as designed. SetTabOrder calls it for the whole window.
void ApplyTabOrder(TWinControl* parent);

// Sizes itself to its caption by default (AutoSize), growing to the right and down from
// its left/top, whenever the caption or the font changes.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    // Sized to the caption in the label's font, left and top kept.
    void AdjustBounds();

private:
    bool autoSize_ = true;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string Text() const;
    void SetText(const std::string& text);
};

class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Simulates a click: raises OnClick through the application, as a real click does.
    void Click();
    TNotifyEvent OnClick;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    QWidget* ClientWidget() const override { return Widget(); }
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TWinControl* parent);
    std::string SimpleText() const;
    void SetSimpleText(const std::string& text);
    // Raised after every SetSimpleText, so that the status can also be shown elsewhere.
    std::function<void(const std::string& text)> OnTextSet;
};

// Takes its maximum and position as unsigned 32-bit values and shows their fraction:
// it never refuses a value. A maximum of 0 shows an empty bar; a position above the
// maximum shows a full one.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TWinControl* parent);
    uint32_t Min() const { return 0; }
    uint32_t Max() const { return max_; }
    uint32_t Position() const { return position_; }
    int Step() const { return 1; }
    void SetMax(uint32_t max);
    void SetPosition(uint32_t position);
    // The fraction shown, 0..1.
    double Fraction() const;

private:
    void Show();
    bool showQueued_ = false;
    uint32_t max_ = 100;
    uint32_t position_ = 0;
};
