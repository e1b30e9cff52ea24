#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every question the program asks the user (message boxes, file, colour and
// font dialogs) goes through this interface. The desktop program answers with
// Qt dialogs; tests answer from a script, so flows such as Abort/Retry/Ignore
// run headless.
class Prompter
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
    enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

    // A file dialog filter in the form the language files use:
    // "Parameter Datas (*.dxk)|*.dxk|All Files (*.*)|*.*".
    struct FileRequest
    {
        QString title;
        QString directory;
        QString fileName;
        QString filter;
        int filterIndex = 0; // 0-based pair of the filter selected first
    };
    struct FileAnswer
    {
        QString path;        // empty when cancelled
        int filterIndex = 0; // the filter the user left selected
    };

    struct FontChoice
    {
        QString family;
        int pointSize = 9;
        bool bold = false;
        bool italic = false;
    };

    virtual ~Prompter() = default;

    virtual Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) = 0;
    virtual FileAnswer openFile(const FileRequest &request) = 0;
    virtual FileAnswer saveFile(const FileRequest &request) = 0;
    // Colours as 0xRRGGBB; nullopt when cancelled.
    virtual std::optional<unsigned> chooseColor(const QString &title, unsigned initial) = 0;
    virtual std::optional<FontChoice> chooseFont(const QString &title, const FontChoice &initial) = 0;

    // A load is under way: the desktop program shows the wait cursor. Calls
    // nest; a dialog shown meanwhile gets the normal pointer back.
    virtual void setBusy(bool busy) { (void)busy; }

    // Busy for the life of the scope.
    class BusyScope
    {
    public:
        explicit BusyScope(Prompter &prompter) : m_prompter(prompter) { m_prompter.setBusy(true); }
        ~BusyScope() { m_prompter.setBusy(false); }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        Prompter &m_prompter;
    };

    Answer warning(const QString &caption, const QString &text)
    {
        return message(caption, text, Icon::Warning, Buttons::Ok);
    }
    Answer error(const QString &caption, const QString &text)
    {
        return message(caption, text, Icon::Error, Buttons::Ok);
    }
};

// "Desc (*.a)|*.a|All (*.*)|*.*" -> the pairs, each as {description, patterns}.
QList<QPair<QString, QStringList>> splitFileFilter(const QString &filter);
// The same filter in Qt's form: "Desc (*.a);;All (*.*)".
QString fileFilterToQt(const QString &filter);
