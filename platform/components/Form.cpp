// The window: a frameless scroll area fills it; the client widget inside keeps at least
// the controls' extent, so a smaller window scrolls and a larger one leaves them in place.
#include "platform/components/Form.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

// Keeps controls along the bottom edge of the client widget whenever it is resized.
class TBottomAligner : public QObject {
public:
    explicit TBottomAligner(QWidget* client) : QObject(client), client_(client)
    {
        client->installEventFilter(this);
    }

    void Add(QWidget* widget)
    {
        widgets_.emplace_back(widget);
        Apply();
    }

    void Apply()
    {
        for (const QPointer<QWidget>& widget : widgets_) {
            if (widget)
                widget->setGeometry(0, client_->height() - widget->height(), client_->width(), widget->height());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == client_ && event->type() == QEvent::Resize)
            Apply();
        return false;
    }

private:
    QWidget* client_;
    std::vector<QPointer<QWidget>> widgets_;
};

TForm::TForm() : TWinControl(nullptr, new QWidget)
{
    QWidget* window = Widget();
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scrollArea_ = new QScrollArea(window);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls only
    client_ = new QWidget;
    scrollArea_->setWidget(client_);
    layout->addWidget(scrollArea_);

    bottomAligner_ = new TBottomAligner(client_);
}

TForm::~TForm() = default;

std::string TForm::Caption() const
{
    return Widget()->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    Widget()->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetWindowBounds(int left, int top, int width, int height)
{
    boundsLeft_ = left;
    boundsTop_ = top;
    boundsWidth_ = width;
    boundsHeight_ = height;
    boundsPending_ = !Widget()->isVisible();
    ApplyWindowBounds();
}

void TForm::ApplyWindowBounds()
{
    QWidget* window = Widget();
    // The frame is known only once the window exists on the screen; until then the
    // whole size goes to the client area.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->move(boundsLeft_, boundsTop_);  // a window's position is its frame's
    window->resize(boundsWidth_ - frame.width(), boundsHeight_ - frame.height());
}

void TForm::SetClientExtent(int width, int height)
{
    client_->setMinimumSize(width, height);
}

void TForm::AlignBottom(TControl* control)
{
    bottomAligner_->Add(control->Widget());
}

QWidget* TForm::ClientWidget() const
{
    return client_;
}

void TForm::Show()
{
    Widget()->show();
    if (boundsPending_) {
        boundsPending_ = false;
        ApplyWindowBounds();
    }
}

void TForm::Close()
{
    Widget()->close();
}
