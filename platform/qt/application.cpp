#include "platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {
namespace {

// Self-pipe: the signal handler only writes a byte; the event loop reads it.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

}  // namespace

struct Application::Impl {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<QSocketNotifier> signalNotifier;
};

Application::Application(int& argc, char** argv, Kind kind) : d(std::make_unique<Impl>()) {
#ifdef __GLIBC__
    // Pictures come and go in tens of megabytes. Each large buffer gets a
    // mapping of its own that goes back to the system when it is freed;
    // otherwise glibc raises its threshold after the first one is freed and
    // keeps the later ones in a heap that an idle tray program never gives
    // back. The mid-sized buffers of a capture (rows, slices, window
    // pictures) go the same way, and a free top of the heap is returned
    // early: left in the heap they kept it 1.3 MiB larger for good after a
    // capture, at no measurable cost to a capture's speed.
    mallopt(M_MMAP_THRESHOLD, 64 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
    // The program draws with QPainter on images only: without Qt's GL
    // integration an idle tray process stays small.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Windows go through xcb on every Linux desktop, through XWayland on a
    // Wayland one: only X11 lets a program place its popups and overlay
    // exactly and grab keyboard and pointer. Qt would pick its Wayland
    // plugin in a Wayland session (or when the user's profile asks for it).
    if (qgetenv("QT_QPA_PLATFORM").isEmpty() || qgetenv("QT_QPA_PLATFORM").startsWith("wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Captures, the overlay and the skinned windows work in device pixels:
    // one screen pixel is one picture pixel whatever the screen's density.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (kind == Kind::NoDisplay) {
        d->app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        d->app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // Qt's own dialogs and buttons (file dialogs, message boxes) in the
        // user's language, as the system installs Qt's translations.
        auto qtTexts = std::make_unique<QTranslator>();
        if (qtTexts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(qtTexts.get()))
            d->qtTexts = std::move(qtTexts);
    }

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) == 0) {
        d->signalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(d->signalNotifier.get(), &QSocketNotifier::activated, [this] {
            char buf[16];
            [[maybe_unused]] ssize_t n = read(gSignalPipe[0], buf, sizeof buf);
            if (OnTerminateRequest)
                OnTerminateRequest();
            else
                Quit(0);
        });
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
}

Application::~Application() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    d->signalNotifier.reset();
    for (int& fd : gSignalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int Application::Run() { return QCoreApplication::exec(); }

void ReturnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void Application::Quit(int code) { QCoreApplication::exit(code); }

}  // namespace platform
