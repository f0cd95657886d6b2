// The widgets of a form's controls, one kind of control at a time, kept by name. Every
// widget carries its control's name as objectName, so tests find it by name; sizes and
// places are the form's twips in device-independent pixels.
#pragma once

#include <QWidget>
#include <map>
#include <stdexcept>
#include <string>

#include "editor/Form.h"

class QButtonGroup;

namespace tavo::ui {

// 15 twips are one device-independent pixel.
int pixels(int twips);

class ControlWidgets {
public:
    // Makes every control of form on client in the form's order, frames before what they
    // hold, and links them in the form's tab order. Every text box gets textBoxFilter as an
    // event filter. Throws std::logic_error for a repeated name or a frame named before it
    // is made.
    ControlWidgets(const Form& form, QWidget* client, QObject* textBoxFilter);

    // Throws std::logic_error when the form has no control of that name.
    QWidget* widget(const std::string& name) const;
    // The widget of that name as a T; throws std::logic_error when it is none or another kind.
    template <class T>
    T* as(const std::string& name) const {
        auto* typed = qobject_cast<T*>(widget(name));
        if (!typed) throw std::logic_error(name + " is another kind of control");
        return typed;
    }

private:
    QWidget* make(const FormControl& c, QWidget* parent);
    QWidget* makeTextBox(const FormControl& c, QWidget* parent);
    QWidget* makeOptionButton(const FormControl& c, QWidget* parent);
    template <class T>
    T* find(const std::string& name) const;

    const Form& form_;
    QWidget* client_;
    QObject* textBoxFilter_;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QButtonGroup*> groups_;
};

}  // namespace tavo::ui
