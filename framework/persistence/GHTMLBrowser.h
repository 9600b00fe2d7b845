#pragma once
// The bridge to the user's web browser and mail program. URLs and local HTML
// files open in the browser of its kind (our registry's command, read at
// construction; the desktop's program for HTML, asked at the first link; or
// the desktop's opener); mail goes to the
// desktop's mail program. Programs are always started directly with the
// outside text as one argument, never through a shell.

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmContainer;
class FMessage;

// Asked first for every URL; true when it handled the URL itself.
class IUrlOpener
{
public:
    virtual bool openUrl(const char* url) = 0;

protected:
    ~IUrlOpener() = default;
};

class GHTMLBrowser : public CmObject
{
    CM_DECLARE_CLASS(GHTMLBrowser, CmObject)

public:
    // 0 the registry's command, 1 the desktop's program for HTML, 2 and 3 none looked up.
    explicit GHTMLBrowser(int32_t kind = 0);
    GHTMLBrowser(const GHTMLBrowser& other);
    ~GHTMLBrowser() override;

    // "openURL" and "mailTo" with the string attribute "address"; and
    // "openFailed" (its "address" and the opener's "reason"), which an
    // opener that failed posts: the user is told why nothing opened.
    int32_t notify(FMessage& message) override;

    bool openUrl(const char* url);
    // A missing file is reported to the user; the anchor may be null.
    bool openFile(const char* nativePath, const char* anchor);
    // Any of them may be null, not all; attachments up to the first element that is no native path.
    // Without exitStatus the mail program is started and left: true when it
    // started. With it, waits for the program: true when it ended with status
    // 0, and the status (-1: not started or not ended normally).
    bool sendMail(const char* recipient, const char* subject, const char* text, CmContainer* attachments,
                  int32_t* exitStatus = nullptr);
    // The program and its arguments that open the URL for this kind.
    void browserCommandFor(const char* url, std::vector<std::string>& argv) const;

    static void postOpenUrl(FUnknown* receiver, const char* url);
    static void postMailTo(FUnknown* receiver, const char* address);

    void setUrlOpener(IUrlOpener* opener) { urlOpener = opener; }
    int32_t getKind() const { return kind; }
    // The program that opens URLs; empty for the desktop's opener.
    const FString& getBrowserCommand() const;
    const FString& getModulePath() const { return modulePath; }

    // The module-wide browser (null until made); deleted at module end.
    static GHTMLBrowser* getInstance();
    static GHTMLBrowser* createInstance();

private:
    int32_t kind = 0;
    FString modulePath;
    mutable FString command;
    mutable bool commandKnown = true;
    IUrlOpener* urlOpener = nullptr;
    // Held by the watchers of the openers started: a failure reaches this
    // browser while it lives.
    struct OpenerWatch;
    std::shared_ptr<OpenerWatch> openerWatch;
    bool launchWatched(const std::vector<std::string>& args, const char* url);
};
