// Interface texts and message boxes of the program's dialogs: every text comes
// from the current language file with the design text as its default.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Caption and hint of section/key in the current language file, falling back to
// the defaults when the key is missing or the file cannot be read.
struct DialogText {
  QString caption;
  QString hint;
};
DialogText LookupDialogText(const std::string& section, const std::string& key, const std::string& defaultCaption,
                            const std::string& defaultHint);
// Same default for caption and hint.
DialogText LookupDialogText(const std::string& section, const std::string& key, const std::string& defaultCaption);

// Sets a widget's text (label, button, check box, group title) and tool tip from
// section and the widget's objectName.
void ApplyWidgetText(QWidget* widget, const std::string& section, const std::string& defaultCaption);
void ApplyWidgetText(QWidget* widget, const std::string& section, const std::string& defaultCaption,
                     const std::string& defaultHint);
// Only the text of a widget by its key, for widgets whose caption lives in another control.
void SetWidgetText(QWidget* widget, const QString& text);

enum class MessageKind { Error, Question, Information };

// A box whose text is the caption and whose title is the hint of section/key.
// Questions return true for "yes". Tests replace the boxes through the hook.
// A non-empty arg takes the place of %1 in the text.
bool ShowDialogMessage(QWidget* parent, MessageKind kind, const std::string& section, const std::string& key,
                       const std::string& defaultText, const std::string& defaultTitle, const QString& arg = {});

using DialogMessageHook =
    std::function<bool(MessageKind kind, const QString& key, const QString& text, const QString& title)>;
// While set, ShowDialogMessage calls the hook instead of showing a box.
void SetDialogMessageHook(DialogMessageHook hook);

// Opens an address with the desktop's handler (not when PELINOR_NO_DESKTOP_SERVICES
// is set). Tests watch the addresses through the hook.
using OpenUrlHook = std::function<void(const QString& url)>;
void SetOpenUrlHook(OpenUrlHook hook);
void OpenUrlOnDesktop(const QString& url);
