#pragma once
// A second X client for clipboard tests: a connection of its own that owns
// the CLIPBOARD selection with given targets (answering from a thread, in
// INCR chunks when the data is large, or never answering at all), or reads
// what the selection's owner offers, INCR transfers included.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class XSelectionPeer
{
public:
    // Data larger than this goes in INCR chunks of kChunk bytes.
    static constexpr std::size_t kChunk = 65536;

    XSelectionPeer()
    {
        d = XOpenDisplay(nullptr);
        if (!d)
            return;
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        win = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        incr = XInternAtom(d, "INCR", False);
        targetsAtom = XInternAtom(d, "TARGETS", False);
        into = XInternAtom(d, "PEER_DATA", False);
        XSync(d, False);
    }
    ~XSelectionPeer()
    {
        stopServing();
        if (d)
            XCloseDisplay(d);
    }
    XSelectionPeer(const XSelectionPeer&) = delete;
    XSelectionPeer& operator=(const XSelectionPeer&) = delete;

    bool connected() const { return d != nullptr; }

    // Owns the clipboard with these targets and their data; without `answer`
    // it owns it and never replies.
    bool own(const std::map<std::string, std::string>& offered, bool answer = true)
    {
        stopServing();
        data.clear();
        for (const auto& [name, bytes] : offered)
            data[XInternAtom(d, name.c_str(), False)] = bytes;
        answering = answer;
        XSetSelectionOwner(d, clipboard, win, CurrentTime);
        XSync(d, False);
        if (XGetSelectionOwner(d, clipboard) != win)
            return false;
        stop = false;
        server = std::thread([this] { serve(); });
        return true;
    }

    // Gives the selection up (the clipboard has no owner afterwards).
    void disown()
    {
        stopServing();
        XSetSelectionOwner(d, clipboard, None, CurrentTime);
        XSync(d, False);
    }

    // What the owner sends for the target; nothing when it refuses or stays silent.
    std::optional<std::string> read(const std::string& target, std::string* type = nullptr)
    {
        stopServing();
        XDeleteProperty(d, win, into);
        XConvertSelection(d, clipboard, XInternAtom(d, target.c_str(), False), into, win, CurrentTime);
        XFlush(d);
        XEvent e;
        if (!waitFor(e, [&](const XEvent& ev) { return ev.type == SelectionNotify; }))
            return std::nullopt;
        if (e.xselection.property == None)
            return std::nullopt;
        Atom actual = None;
        std::string bytes = takeProperty(actual);
        if (actual == incr) {
            std::string all;
            for (;;) {
                if (!waitFor(e, [&](const XEvent& ev) {
                        return ev.type == PropertyNotify && ev.xproperty.atom == into &&
                               ev.xproperty.state == PropertyNewValue;
                    }))
                    return std::nullopt;
                std::string chunk = takeProperty(actual);
                if (chunk.empty())
                    break;
                all += chunk;
                ++chunksRead;
            }
            bytes = std::move(all);
        }
        if (type)
            *type = atomName(actual);
        return bytes;
    }

    std::vector<std::string> targets()
    {
        std::vector<std::string> out;
        stopServing();
        XDeleteProperty(d, win, into);
        XConvertSelection(d, clipboard, targetsAtom, into, win, CurrentTime);
        XFlush(d);
        XEvent e;
        if (!waitFor(e, [&](const XEvent& ev) { return ev.type == SelectionNotify; }) || e.xselection.property == None)
            return out;
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* p = nullptr;
        if (XGetWindowProperty(d, win, into, 0, 4096, True, XA_ATOM, &type, &format, &items, &after, &p) == Success &&
            p && format == 32) {
            const long* atoms = reinterpret_cast<const long*>(p);
            for (unsigned long i = 0; i < items; ++i)
                out.push_back(atomName(Atom(atoms[i])));
        }
        if (p)
            XFree(p);
        return out;
    }

    // INCR chunks taken by read() so far, and requests the serving thread saw.
    int chunksRead = 0;
    std::atomic<int> requestsSeen{0};

private:
    std::string atomName(Atom a)
    {
        std::string name;
        if (char* text = a ? XGetAtomName(d, a) : nullptr) {
            name = text;
            XFree(text);
        }
        return name;
    }

    std::string takeProperty(Atom& actual)
    {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* p = nullptr;
        std::string out;
        if (XGetWindowProperty(d, win, into, 0, 1 << 24, True, AnyPropertyType, &actual, &format, &items, &after, &p) ==
                Success &&
            p && format == 8)
            out.assign(reinterpret_cast<const char*>(p), items);
        if (p)
            XFree(p);
        return out;
    }

    template <typename Match>
    bool waitFor(XEvent& e, const Match& match)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            while (XPending(d)) {
                XNextEvent(d, &e);
                if (match(e))
                    return true;
            }
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 20);
        }
        return false;
    }

    void stopServing()
    {
        if (!server.joinable())
            return;
        stop = true;
        server.join();
    }

    void serve()
    {
        struct Transfer
        {
            Window requestor;
            Atom property, type;
            std::string bytes;
            std::size_t offset;
        };
        std::vector<Transfer> transfers;
        while (!stop) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == SelectionRequest) {
                    ++requestsSeen;
                    if (!answering)
                        continue;
                    const XSelectionRequestEvent& r = e.xselectionrequest;
                    XSelectionEvent reply{};
                    reply.type = SelectionNotify;
                    reply.requestor = r.requestor;
                    reply.selection = r.selection;
                    reply.target = r.target;
                    reply.time = r.time;
                    reply.property = r.property;
                    if (r.target == targetsAtom) {
                        std::vector<long> list = {long(targetsAtom)};
                        for (const auto& entry : data)
                            list.push_back(long(entry.first));
                        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                    } else if (auto it = data.find(r.target); it != data.end()) {
                        if (it->second.size() > std::size_t(XMaxRequestSize(d)) * 4 - 256) {
                            XSelectInput(d, r.requestor, PropertyChangeMask);
                            const long size = long(it->second.size());
                            XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(&size), 1);
                            transfers.push_back({r.requestor, r.property, r.target, it->second, 0});
                        } else {
                            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(it->second.data()),
                                            int(it->second.size()));
                        }
                    } else {
                        reply.property = None;
                    }
                    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                    XFlush(d);
                } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
                    for (std::size_t i = 0; i < transfers.size(); ++i) {
                        Transfer& t = transfers[i];
                        if (t.requestor != e.xproperty.window || t.property != e.xproperty.atom)
                            continue;
                        const std::size_t size = std::min(kChunk, t.bytes.size() - t.offset);
                        XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(t.bytes.data() + t.offset), int(size));
                        t.offset += size;
                        if (size == 0)
                            transfers.erase(transfers.begin() + long(i));
                        XFlush(d);
                        break;
                    }
                }
            }
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 10);
        }
    }

    Display* d = nullptr;
    Window win = 0;
    Atom clipboard = 0, incr = 0, targetsAtom = 0, into = 0;
    std::map<Atom, std::string> data;
    bool answering = true;
    std::atomic<bool> stop{false};
    std::thread server;
};

} // namespace testsupport
