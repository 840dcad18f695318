// A program's window: a top-level widget holding the form's controls as data
// members, each placed at its x, y, width and height in the window.
//
//   class MyWindow : public platform::ui::FormWindow {
//   public:
//       MyWindow() : FormWindow(title, 50, 50, 380, 540) {}
//       platform::ui::WindowEx 窗口EX1{this, 0, 0, 60, 60};   // skinned frame
//       platform::ui::ButtonEx 按钮EX1{this, 8, 40, 80, 26, caption};
//   };
#pragma once

#include <atomic>

#include <QWidget>

#include "platform/text/text.h"
#include "platform/ui/event_source.h"

namespace platform::ui {

class FormWindow : public QWidget, public EventSource {
public:
    // The "created" event, raised once by LoadStartWindow after the window and
    // its controls exist and are shown. No arguments.
    static constexpr int CreatedEvent = 0;

    // `title` is GBK text; x and y place the window on the screen.
    FormWindow(const text::Text& title, int x, int y, int width, int height);
    ~FormWindow() override;

    text::Text Title() const;

    // Raises the created event; LoadStartWindow calls it once.
    void RaiseCreated();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Places a control in its parent at the form's coordinates.
void PlaceControl(QWidget& control, int x, int y, int width, int height);

// The one live form of class Form, for worker routines that reach it by its
// class. A form holds its CurrentForm as its last member: it is known from its
// construction and forgotten before its controls go.
template <class Form>
class CurrentForm {
public:
    explicit CurrentForm(Form* form) : form_(form) { current_ = form; }
    ~CurrentForm()
    {
        Form* self = form_;
        current_.compare_exchange_strong(self, nullptr);
    }
    CurrentForm(const CurrentForm&) = delete;
    CurrentForm& operator=(const CurrentForm&) = delete;

    // The live form, or null when none exists.
    static Form* Get() { return current_; }

    // Runs `work` on the live form; does nothing when none exists.
    static void With(void (*work)(Form&))
    {
        if (Form* form = Get()) {
            work(*form);
        }
    }

private:
    inline static std::atomic<Form*> current_{nullptr};
    Form* form_;
};

}  // namespace platform::ui
