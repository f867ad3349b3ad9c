#include "platform/InstanceLock.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace platform {

namespace {

std::function<void()>& BringForward()
{
    static std::function<void()> bringForward;
    return bringForward;
}

// Beside the lock file. Every copy that uses the store folder finds it
// there, and only the copy holding the lock listens on it.
std::string SocketPath(const wxString& directory)
{
    return PathBytes(directory + "/.samefold.socket");
}

// A socket's path must fit the address (108 bytes with its end); a store
// folder deeper than that gets no socket, and a second start only ends.
bool Fits(const std::string& path)
{
    return path.size() < sizeof(sockaddr_un::sun_path);
}

// The later copy's connection is the whole message: it is closed unread.
gboolean OnAnotherStart(GSocketService*, GSocketConnection*, GObject*, gpointer)
{
    if (BringForward())
        BringForward()();
    return FALSE;
}

// Listens on `path` in the default main context, which the toolkit's event
// loop runs; null when it cannot. Only the lock's holder calls it, so a file
// left at `path` by a copy that crashed is its own to replace.
GSocketService* Listen(const std::string& path)
{
    if (!Fits(path))
        return nullptr;
    unlink(path.c_str());
    GSocketService* service = g_socket_service_new();
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    const gboolean listening =
        g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(address);
    if (!listening) {
        g_object_unref(service);
        return nullptr;
    }
    g_signal_connect(service, "incoming", G_CALLBACK(OnAnotherStart), nullptr);
    g_socket_service_start(service);
    return service;
}

// Tells the copy that holds the lock that another one started. Blocks no
// longer than the connection takes: the kernel accepts it into the queue
// whether or not the running copy's loop is free.
void Announce(const std::string& path)
{
    if (!Fits(path))
        return;
    GSocketClient* client = g_socket_client_new();
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    GSocketConnection* connection =
        g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
    if (connection) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
    }
    g_object_unref(address);
    g_object_unref(client);
}

void StopListening(void*& listener, const wxString& directory)
{
    if (!listener)
        return;
    auto* service = static_cast<GSocketService*>(listener);
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    g_object_unref(service);
    unlink(SocketPath(directory).c_str());
    listener = nullptr;
}

}  // namespace

void InstanceLock::WhenAnotherStarts(std::function<void()> bringForward)
{
    BringForward() = std::move(bringForward);
}

InstanceLock::~InstanceLock()
{
    StopListening(m_listener, m_directory);
    if (m_fd >= 0)
        close(m_fd);
}

bool InstanceLock::Acquire(const wxString& directory)
{
    // The lock file sits beside the database. When the folder is not writable
    // the lock cannot be made, but then neither can the database, and opening
    // it reports that to the user.
    if (m_fd >= 0 && m_directory == directory)
        return true;
    StopListening(m_listener, m_directory);
    if (m_fd >= 0)
        close(m_fd);
    m_directory = directory;
    const std::string path = PathBytes(directory + "/.samefold.lock");
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return true;
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_listener = Listen(SocketPath(directory));
        return true;
    }
    const int error = errno;
    close(m_fd);
    m_fd = -1;
    if (error != EWOULDBLOCK)
        return true;
    Announce(SocketPath(directory));
    return false;
}

}  // namespace platform
