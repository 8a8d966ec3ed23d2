#include "tests/support/wayland_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testsupport {
namespace {

// Started by the bus when the portal first asks; the portal and its
// backends are started by the session itself, in order.
const char* const kPortalServices[] = {"org.freedesktop.impl.portal.PermissionStore.service"};

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::map<std::string, std::string> env;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

bool CopyInto(const std::string& file, const std::string& dir) {
    std::error_code ec;
    fs::copy_file(file, dir + "/" + fs::path(file).filename().string(), fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

std::string StandinProgram() { return BuiltProgram("vornika-dbus-standin"); }

WaylandSession::WaylandSession(const Options& o) {
    FDir = MakeTempDir("vornika-wl");
    FRuntime = FDir + "/run";
    FBus = "unix:path=" + FRuntime + "/bus";
    for (const char* sub : {"/run", "/home", "/services", "/portals"}) fs::create_directories(FDir + sub);
    chmod(FRuntime.c_str(), 0700);

    std::ofstream config(FDir + "/sway.config");
    config << "xwayland enable\n"
           << "output HEADLESS-1 mode " << o.width << "x" << o.height << " position 0 0 "
           << (o.background.empty() ? "bg #336699 solid_color" : "bg " + o.background + " center") << "\n"
           << "exec env > " << FDir << "/sway.env.part && mv " << FDir << "/sway.env.part " << FDir << "/sway.env\n";
    for (const std::string& line : o.config) config << line << "\n";
    config.close();

    Process::Options sway;
    sway.argv = {"sway", "-c", FDir + "/sway.config"};
    sway.env = {{"XDG_RUNTIME_DIR", FRuntime}, {"HOME", FDir + "/home"},
                {"XDG_CONFIG_HOME", FDir + "/home/.config"}, {"DBUS_SESSION_BUS_ADDRESS", FBus},
                {"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"},
                {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""},
                {"XDG_CURRENT_DESKTOP", "sway"}};
    sway.stderrFile = FDir + "/sway.log";
    FProcesses.emplace_back(sway);
    if (!WaitUntil([&] { return fs::exists(FDir + "/sway.env"); }, 10s)) { Fail("sway did not start"); return; }
    const std::map<std::string, std::string> env = ReadEnvFile(FDir + "/sway.env");
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"}) {
        auto it = env.find(name);
        if (it == env.end() || it->second.empty()) { Fail(std::string("sway set no ") + name); return; }
        FSwayEnv[name] = it->second;
    }

    if (o.portal)
        for (const char* service : kPortalServices) CopyInto(std::string("/usr/share/dbus-1/services/") + service, FDir + "/services");
    if (!StartBus()) { Fail("the session bus did not start"); return; }
    if (o.watcher && !StartStandin("watcher")) { Fail("the stand-in watcher did not start"); return; }
    if (o.portal && !StartPortal(o.shortcuts)) { Fail("the portal did not start"); return; }
}

WaylandSession::~WaylandSession() {
    while (!FProcesses.empty()) FProcesses.pop_back();
    std::error_code ec;
    fs::remove_all(FDir, ec);
}

void WaylandSession::Fail(const std::string& what) {
    FError = what;
    for (const char* log : {"sway.log", "bus.log", "pipewire.log", "portal.log", "shortcuts.err", "watcher.err"})
        if (const std::string text = ReadFile(FDir + "/" + log); !text.empty()) FError += "\n--- " + std::string(log) + "\n" + text;
}

std::map<std::string, std::string> WaylandSession::Env() const {
    std::map<std::string, std::string> env = FSwayEnv;
    env["XDG_RUNTIME_DIR"] = FRuntime;
    env["DBUS_SESSION_BUS_ADDRESS"] = FBus;
    env["XDG_CURRENT_DESKTOP"] = "sway";
    env["XDG_SESSION_TYPE"] = "wayland";
    env["XDG_DESKTOP_PORTAL_DIR"] = FDir + "/portals";
    // Nothing from the environment the tests run in picks for the program.
    env["QT_QPA_PLATFORM"] = "";
    env["VORNIKA_BACKEND"] = "";
    // The portal's GTK side: no accessibility bus, no settings daemon.
    env["NO_AT_BRIDGE"] = "1";
    env["GSETTINGS_BACKEND"] = "memory";
    return env;
}

bool WaylandSession::StartBus() {
    std::ofstream conf(FDir + "/bus.conf");
    conf << "<busconfig>\n  <type>session</type>\n  <listen>" << FBus << "</listen>\n  <auth>EXTERNAL</auth>\n"
         << "  <servicedir>" << FDir << "/services</servicedir>\n"
         << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         << "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    conf.close();
    Process::Options bus;
    bus.argv = {"dbus-daemon", "--nofork", "--config-file=" + FDir + "/bus.conf"};
    // Services the bus starts on demand inherit this environment.
    bus.env = Env();
    bus.env["HOME"] = FDir + "/home";
    bus.stderrFile = FDir + "/bus.log";
    FProcesses.emplace_back(bus);
    return WaitUntil([&] { return fs::exists(FRuntime + "/bus"); }, 10s) && WaitForName("org.freedesktop.DBus");
}

bool WaylandSession::StartPortal(bool shortcuts) {
    Process::Options pw;
    pw.argv = {"pipewire"};
    pw.env = Env();
    pw.env["HOME"] = FDir + "/home";
    pw.stderrFile = FDir + "/pipewire.log";
    FProcesses.emplace_back(pw);
    // The wlr backend gives up without pipewire.
    if (!WaitUntil([&] { return fs::exists(FRuntime + "/pipewire-0"); }, 10s)) return false;

    // wlr for screenshots; gtk for the permission dialog the portal insists on
    // having (never shown to a program outside a sandbox).
    for (const char* portal : {"wlr.portal", "gtk.portal"})
        if (!CopyInto(std::string("/usr/share/xdg-desktop-portal/portals/") + portal, FDir + "/portals")) return false;
    if (shortcuts) {
        std::ofstream(FDir + "/portals/vornika-test.portal")
            << "[portal]\nDBusName=org.vornika.test.GlobalShortcuts\n"
               "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=sway\n";
        if (!StartStandin("shortcuts")) return false;
    }
    // The backends first, each up on the bus before the portal asks for it.
    const std::pair<const char*, const char*> backends[] = {
        {"/usr/libexec/xdg-desktop-portal-wlr", "org.freedesktop.impl.portal.desktop.wlr"},
        {"/usr/libexec/xdg-desktop-portal-gtk", "org.freedesktop.impl.portal.desktop.gtk"},
        {"/usr/libexec/xdg-desktop-portal", "org.freedesktop.portal.Desktop"}};
    for (const auto& [program, name] : backends) {
        Process::Options service;
        service.argv = {program};
        service.env = Env();
        service.env["HOME"] = FDir + "/home";
        service.stderrFile = FDir + "/portal.log";
        FProcesses.emplace_back(service);
        if (!WaitForName(name)) return false;
    }
    return true;
}

bool WaylandSession::StartStandin(const std::string& service) {
    Process::Options standin;
    standin.argv = {StandinProgram(), service, FDir + "/" + service + ".log"};
    standin.env = Env();
    standin.stderrFile = FDir + "/" + service + ".err";
    FProcesses.emplace_back(standin);
    return WaitForName(service == "watcher" ? "org.kde.StatusNotifierWatcher" : "org.vornika.test.GlobalShortcuts");
}

bool WaylandSession::WaitForName(const std::string& name) const {
    return WaitUntil(
        [&] {
            const CommandResult r = Run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                         "string:" + name});
            return r.status == 0 && r.out.find("boolean true") != std::string::npos;
        },
        10s);
}

Process WaylandSession::Spawn(const std::vector<std::string>& argv) const {
    Process::Options o;
    o.argv = argv;
    o.env = Env();
    o.env["HOME"] = FDir + "/home";
    o.stderrFile = FDir + "/commands.log";
    return Process(o);
}

CommandResult WaylandSession::Run(const std::vector<std::string>& argv) const {
    const std::string out = MakeTempDir("vornika-wl-run") + "/out";
    Process::Options o;
    o.argv = argv;
    o.env = Env();
    o.env["HOME"] = FDir + "/home";
    o.stdoutFile = out;
    o.stderrFile = FDir + "/commands.log";
    Process p(o);
    CommandResult r;
    r.status = p.Wait(10s).value_or(-1);
    r.out = ReadFile(out);
    std::error_code ec;
    fs::remove_all(fs::path(out).parent_path(), ec);
    return r;
}

std::optional<Image> WaylandSession::Grim() const {
    const std::string file = FDir + "/grim.png";
    if (Run({"grim", file}).status != 0) return std::nullopt;
    std::optional<Image> picture = codecs::DecodePngFile(file);
    if (picture)
        for (uint32_t& p : picture->pixels) p &= 0xFFFFFFu;
    return picture;
}

bool WaylandSession::Type(const std::vector<std::string>& wtypeArgs) const {
    std::vector<std::string> argv = {"wtype"};
    argv.insert(argv.end(), wtypeArgs.begin(), wtypeArgs.end());
    return Run(argv).status == 0;
}

bool WaylandSession::XInput(const std::vector<std::string>& xdotoolArgs) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), xdotoolArgs.begin(), xdotoolArgs.end());
    return Run(argv).status == 0;
}

std::string WaylandSession::Clipboard() const { return Run({"wl-paste", "--no-newline"}).out; }

std::vector<std::string> WaylandSession::Log(const std::string& service) const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(FDir + "/" + service + ".log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace testsupport
