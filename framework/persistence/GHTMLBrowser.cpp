#include "framework/persistence/GHTMLBrowser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "framework/core/CmContainer.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Module.h"

extern char** environ;

namespace {

constexpr int32_t kMachineRootIndex = 0;
// The default value (empty name) of the key: the path ends with the separator.
constexpr const char* kBrowserCommandKey = "Software/Classes/HtmlDefBrowser/shell/open/command/";

GHTMLBrowser* moduleBrowser = nullptr;

bool deleteModuleBrowser()
{
    delete moduleBrowser;
    moduleBrowser = nullptr;
    return true;
}
[[maybe_unused]] FTerminator browserTerminator(&deleteModuleBrowser, "GHTMLBrowser");

bool spawnArgs(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return launchDetached(argv.data());
}

// Runs a program directly (no shell) and waits for it to end: its exit
// status, or -1 when it could not start or did not exit normally. With
// `output` its standard output is collected (and its errors dropped).
int32_t runToEnd(const std::vector<std::string>& args, std::string* output)
{
    if (args.empty() || args[0].empty())
        return -1;
    int fds[2] = {-1, -1};
    if (output && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(fds[1]);
        if (started) {
            char buffer[512];
            ssize_t n;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    output->append(buffer, size_t(n));
        }
        ::close(fds[0]);
    }
    if (!started)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program's standard output; empty when it fails.
std::string outputOf(const std::vector<std::string>& args)
{
    std::string out;
    if (runToEnd(args, &out) != 0)
        out.clear();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The program of a desktop entry's Exec line (its first word), searched in the
// user's and the system's application folders.
std::string programOfDesktopEntry(const std::string& id)
{
    if (id.empty() || id.find('/') != std::string::npos)
        return {};
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        dirs.push_back(home);
    else if (const char* h = std::getenv("HOME"))
        dirs.push_back(std::string(h) + "/.local/share");
    const char* data = std::getenv("XDG_DATA_DIRS");
    std::string list = data && *data ? data : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            dirs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& dir : dirs) {
        std::ifstream in(dir + "/applications/" + id);
        std::string line;
        while (in && std::getline(in, line))
            if (line.rfind("Exec=", 0) == 0) {
                std::string exec = line.substr(5);
                const size_t space = exec.find(' ');
                return space == std::string::npos ? exec : exec.substr(0, space);
            }
    }
    return {};
}

} // namespace

struct GHTMLBrowser::OpenerWatch
{
    std::mutex lock;
    GHTMLBrowser* browser = nullptr;
};

// Starts the opener as a detached program would be, its errors passed on to
// ours; a watcher waits for it and, when it failed (no browser installed,
// say), posts why to this browser. True when it started.
bool GHTMLBrowser::launchWatched(const std::vector<std::string>& args, const char* url)
{
    if (args.empty() || args[0].empty())
        return false;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return spawnArgs(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        errno = spawned;
        return false;
    }
    std::thread([child, errors = fds[0], watch = openerWatch, address = std::string(url)] {
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(errors, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            said.append(buffer, size_t(n));
            [[maybe_unused]] const ssize_t passed = ::write(2, buffer, size_t(n));
        }
        ::close(errors);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        // The opener's last words say why; the lines before are what it tried.
        while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
            said.pop_back();
        const size_t line = said.rfind('\n');
        const std::string reason = line == std::string::npos ? said : said.substr(line + 1);
        std::lock_guard<std::mutex> guard(watch->lock);
        if (!watch->browser)
            return;
        auto* message = new FMessage("openFailed");
        message->setStringAttribute("address", address.c_str());
        message->setStringAttribute("reason", reason.c_str());
        FMessenger::getInstance()->postMessage(watch->browser, message);
    }).detach();
    return true;
}

GHTMLBrowser::GHTMLBrowser(int32_t kind) : kind(kind), openerWatch(std::make_shared<OpenerWatch>())
{
    openerWatch->browser = this;
    modulePath.assign(platform::ownModulePath().c_str());
    if (kind == 0) {
        FString text;
        FPath key(kBrowserCommandKey, kPathFile);
        if (FRegistry::readRegistryString(kMachineRootIndex, &key, text) && !text.isEmpty()) {
            // The stored command ends with its argument placeholder (" %1").
            const int32_t keep = text.length() - 3;
            if (keep > 0)
                command.assign(text.text(), keep);
        }
    }
    // Kind 1 asks the desktop only when a link is opened: the lookup runs a
    // program and waits for it, which no start-up should.
    commandKnown = kind != 1;
}

const FString& GHTMLBrowser::getBrowserCommand() const
{
    if (!commandKnown) {
        // The desktop's program for HTML, asked directly: no file is made for it.
        const std::string program = programOfDesktopEntry(outputOf({"xdg-mime", "query", "default", "text/html"}));
        command.assign(program.c_str());
        commandKnown = true;
    }
    return command;
}

GHTMLBrowser::GHTMLBrowser(const GHTMLBrowser& other)
    : CmObject(other), kind(other.kind), modulePath(other.modulePath), command(other.command),
      commandKnown(other.commandKnown), urlOpener(other.urlOpener), openerWatch(std::make_shared<OpenerWatch>())
{
    openerWatch->browser = this;
}

GHTMLBrowser::~GHTMLBrowser()
{
    {
        // No watcher posts once this is done, so the cancel below catches all.
        std::lock_guard<std::mutex> guard(openerWatch->lock);
        openerWatch->browser = nullptr;
    }
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
}

GHTMLBrowser* GHTMLBrowser::getInstance() { return moduleBrowser; }

GHTMLBrowser* GHTMLBrowser::createInstance()
{
    if (!moduleBrowser)
        moduleBrowser = new GHTMLBrowser(0);
    return moduleBrowser;
}

int32_t GHTMLBrowser::notify(FMessage& message)
{
    if (message.isNamed("openFailed")) {
        const char* address = message.getStringAttribute("address");
        const char* reason = message.getStringAttribute("reason");
        std::string text = fillPlaceholder(translateText("%s could not be opened: no web browser took it."),
                                           address ? address : "")
                               .text();
        if (reason && *reason)
            text += std::string("\n") + reason;
        showQuestionAlert(text.c_str(), translateText("OK"), nullptr);
        return 1;
    }
    const bool open = message.isNamed("openURL");
    if (!open && !message.isNamed("mailTo"))
        return 0;
    const char* address = message.getStringAttribute("address");
    if (address && *address) {
        if (open)
            openUrl(address);
        else
            sendMail(address, nullptr, nullptr, nullptr);
    }
    return 1;
}

void GHTMLBrowser::browserCommandFor(const char* url, std::vector<std::string>& argv) const
{
    argv.clear();
    if (kind == 2) {
        // The old remote-control script; the URL is its own argument, never shell text.
        argv = {std::string(modulePath.text() ? modulePath.text() : "") + "/browser.sh", "netscape",
                "-no-about-splash", "-remote", url ? url : ""};
        return;
    }
    argv.push_back(url ? url : "");
}

bool GHTMLBrowser::openUrl(const char* url)
{
    if (urlOpener && urlOpener->openUrl(url))
        return true;
    // A leading dash would be read as an option of the program.
    if (!url || !*url || url[0] == '-')
        return false;
    const FString& program = getBrowserCommand();
    const std::string opener = program.isEmpty() ? "xdg-open" : program.text();
    if (launchWatched({opener, url}, url))
        return true;
    const std::string why = opener + ": " + std::strerror(errno);
    FMessage failed("openFailed");
    failed.setStringAttribute("address", url);
    failed.setStringAttribute("reason", why.c_str());
    notify(failed);
    return false;
}

bool GHTMLBrowser::openFile(const char* nativePath, const char* anchor)
{
    if (!nativePath || !*nativePath)
        return false;
    FNPath path(nativePath, kPathFile);
    if (!nativeFileSystem() || !nativeFileSystem()->exists(&path)) {
        const FString text =
            fillPlaceholder(translateText("The file %s could not be found.\nYou may want to check your installation..."),
                            nativePath);
        showQuestionAlert(text.text(), translateText("OK"), nullptr);
        return false;
    }
    std::string target = nativePath;
    if (anchor) {
        // A native path is absolute: "file://" and the path give the file URL.
        target = std::string("file://") + nativePath + "#" + anchor;
    }
    return spawnArgs({"xdg-open", target});
}

bool GHTMLBrowser::sendMail(const char* recipient, const char* subject, const char* text, CmContainer* attachments,
                            int32_t* exitStatus)
{
    if (exitStatus)
        *exitStatus = -1;
    if (!recipient && !subject && !text && !attachments)
        return false;
    std::vector<std::string> args{"xdg-email"};
    if (subject)
        args.insert(args.end(), {"--subject", subject});
    if (text)
        args.insert(args.end(), {"--body", text});
    if (attachments)
        for (int32_t i = 0, n = attachments->count(); i < n; ++i) {
            CmObject* element = attachments->at(i);
            if (!element || !element->isTypeOf("FNPath"))
                break;
            FString full;
            static_cast<FNPath*>(element)->getFullPath(full);
            args.insert(args.end(), {"--attach", full.text() ? full.text() : ""});
        }
    if (recipient && *recipient) {
        // An address is never an option of the mail program.
        if (recipient[0] == '-')
            return false;
        args.push_back(recipient);
    }
    // A plain mail link must not hold the GUI until the mail program ends
    // (it may be the mail client itself): it starts it and goes on.
    if (!exitStatus)
        return spawnArgs(args);
    // The mail program has the message once it ends, as the user's mail
    // dialog has it once it closes: only its status says the mail is on its way.
    const int32_t status = runToEnd(args, nullptr);
    if (exitStatus)
        *exitStatus = status;
    return status == 0;
}

void GHTMLBrowser::postOpenUrl(FUnknown* receiver, const char* url)
{
    auto* message = new FMessage("openURL");
    message->setStringAttribute("address", url);
    FMessenger::getInstance()->postMessage(receiver, message);
}

void GHTMLBrowser::postMailTo(FUnknown* receiver, const char* address)
{
    auto* message = new FMessage("mailTo");
    message->setStringAttribute("address", address);
    FMessenger::getInstance()->postMessage(receiver, message);
}
