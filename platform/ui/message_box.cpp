#include "platform/ui/message_box.h"

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/modal.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/skin.h"

namespace platform::ui {
namespace {

struct BoxButton {
    std::int32_t answer;
    const char* caption;  // UTF-8
};

struct ButtonSet {
    std::vector<BoxButton> buttons;
    std::int32_t escapeAnswer;  // 0: Escape and the close button do nothing
};

ButtonSet ButtonsOf(std::int32_t buttons)
{
    static const BoxButton ok{AnswerOk, "确定"};
    static const BoxButton cancel{AnswerCancel, "取消"};
    static const BoxButton abort{AnswerAbort, "中止"};
    static const BoxButton retry{AnswerRetry, "重试"};
    static const BoxButton ignore{AnswerIgnore, "忽略"};
    static const BoxButton yes{AnswerYes, "是"};
    static const BoxButton no{AnswerNo, "否"};
    switch (buttons & 0xF) {
    case ButtonsOkCancel: return {{ok, cancel}, AnswerCancel};
    case ButtonsAbortRetryIgnore: return {{abort, retry, ignore}, 0};
    case ButtonsYesNoCancel: return {{yes, no, cancel}, AnswerCancel};
    case ButtonsYesNo: return {{yes, no}, 0};
    case ButtonsRetryCancel: return {{retry, cancel}, AnswerCancel};
    default: return {{ok}, AnswerOk};
    }
}

// Shows the box that `make` makes and gives the answer that `answerOf` reads
// from it once closed; Cancel when nothing was answered (shutdown).
std::int32_t Ask(const DialogMaker& make, const std::function<std::int32_t(const QDialog&)>& answerOf)
{
    std::int32_t answer = AnswerCancel;
    AwaitDialog(make, [&](const QDialog& box, int /*result*/) { answer = answerOf(box); });
    return answer;
}

// The answer that a button of a system-style box gives.
constexpr const char* AnswerProperty = "lyrafenAnswer";

std::unique_ptr<QDialog> MakeInfoBox(const text::Text& text, std::int32_t buttons, const text::Text& title)
{
    const ButtonSet set = ButtonsOf(buttons);
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, ToQString(title), ToQString(text));
    for (const BoxButton& button : set.buttons) {
        QPushButton* push = box->addButton(QString::fromUtf8(button.caption), QMessageBox::AcceptRole);
        push->setProperty(AnswerProperty, button.answer);
        if (&button == &set.buttons.front())
            box->setDefaultButton(push);
        if (button.answer == set.escapeAnswer)
            box->setEscapeButton(push);
    }
    return box;
}

std::int32_t InfoBoxAnswer(const QDialog& dialog)
{
    const QAbstractButton* clicked = static_cast<const QMessageBox&>(dialog).clickedButton();
    return clicked == nullptr ? AnswerCancel : clicked->property(AnswerProperty).toInt();
}

// The kit's skinned box: a frameless dialog with the kit's title bar.
class KitBox : public QDialog {
public:
    static constexpr int TitleHeight = 30;

    KitBox(const QString& text, const QString& title, const ButtonSet& set)
        : escapeAnswer_(set.escapeAnswer)
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setWindowTitle(title);
        setStyleSheet(KitStyleSheet());
        setMinimumWidth(240);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, TitleHeight + 14, 18, 12);
        layout->setSpacing(14);
        auto* message = new QLabel(text, this);
        message->setObjectName(QStringLiteral("KitBoxText"));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        layout->addWidget(message);
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (const BoxButton& button : set.buttons) {
            auto* push = new QPushButton(QString::fromUtf8(button.caption), this);
            push->setMinimumWidth(72);
            push->setAutoDefault(false);
            if (&button == &set.buttons.front()) {
                push->setDefault(true);
                push->setFocus();
            }
            connect(push, &QPushButton::clicked, this, [this, answer = button.answer] { Choose(answer); });
            row->addWidget(push);
        }
        layout->addLayout(row);
    }

    // The answer chosen; Cancel when the box was closed otherwise.
    std::int32_t Answer() const { return answer_ == 0 ? AnswerCancel : answer_; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), skin::Background);
        PaintTitleBar(painter, QRectF(0, 0, width(), TitleHeight), windowTitle(), CloseRect(), nullptr);
        painter.setPen(skin::Accent);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            if (escapeAnswer_ != 0)
                Choose(escapeAnswer_);
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (escapeAnswer_ != 0 && CloseRect().contains(event->position()))
            Choose(escapeAnswer_);
    }

private:
    QRectF CloseRect() const { return QRectF(width() - TitleHeight, 0, TitleHeight, TitleHeight); }

    void Choose(std::int32_t answer)
    {
        answer_ = answer;
        accept();
    }

    std::int32_t escapeAnswer_;
    std::int32_t answer_ = 0;
};

}  // namespace

std::int32_t InfoBox(const text::Text& text, std::int32_t buttons, const text::Text& title)
{
    return Ask([&] { return MakeInfoBox(text, buttons, title); }, &InfoBoxAnswer);
}

std::int32_t exui_xinxikuangEX_qitamingling(const text::Text& text, std::int32_t style,
                                            const text::Text& title)
{
    return Ask([&]() -> std::unique_ptr<QDialog> {
                   return std::make_unique<KitBox>(ToQString(text), ToQString(title), ButtonsOf(style));
               },
               [](const QDialog& box) { return static_cast<const KitBox&>(box).Answer(); });
}

}  // namespace platform::ui
