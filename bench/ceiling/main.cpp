// ftp-ceiling: how fast a client can move one file to or from an FTP server at all, with the
// least work a client can do, so the engine's figures can be read against what the server and
// the loopback allow. No event loop, blocking sockets, passive mode, one file.
//
//   ftp-ceiling get HOST PORT USER PASS REMOTE SINK [PIPE_KIB]
//       SINK: null    recv into one buffer and drop it (what the server and loopback can send)
//             FILE    splice socket -> pipe -> FILE, the pipe PIPE_KIB large (default 1024)
//             copy:FILE  recv, then write to FILE (two copies, as a plain client does)
//   ftp-ceiling put HOST PORT USER PASS REMOTE SOURCE [CHUNK_KIB]
//       SOURCE: zero:BYTES  send BYTES from one zeroed buffer (what the server can take)
//               FILE        sendfile from FILE
//       CHUNK_KIB: bytes per send or sendfile call (default 256; 0: the whole file at once)
//
// Prints one line: bytes, wall seconds, CPU seconds of this process (user + system), MiB/s.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& What)
{
    std::fprintf(stderr, "ftp-ceiling: %s (%s)\n", What.c_str(), std::strerror(errno));
    std::exit(1);
}

int ConnectTo(const char* Host, int Port)
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(std::uint16_t(Port));
    if (Fd < 0 || ::inet_pton(AF_INET, Host, &Address.sin_addr) != 1
        || ::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
        Fail(std::string("cannot connect to ") + Host);
    return Fd;
}

// The control connection: one reply at a time (multi-line replies end at "NNN ").
class TControl {
public:
    explicit TControl(int Fd) : fd_(Fd) {}
    std::string Reply()
    {
        std::string Code;
        for (;;) {
            const std::string Line = ReadLine();
            if (Code.empty() && Line.size() >= 3)
                Code = Line.substr(0, 3);
            if (Line.size() >= 4 && Line.compare(0, 3, Code) == 0 && Line[3] == ' ')
                return Line;
        }
    }
    std::string Command(const std::string& Text)
    {
        const std::string Line = Text + "\r\n";
        if (::send(fd_, Line.data(), Line.size(), MSG_NOSIGNAL) != ssize_t(Line.size()))
            Fail("control send");
        return Reply();
    }

private:
    std::string ReadLine()
    {
        for (;;) {
            if (const auto End = buffer_.find('\n'); End != std::string::npos) {
                std::string Line = buffer_.substr(0, End);
                buffer_.erase(0, End + 1);
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                return Line;
            }
            char Chunk[4096];
            const ssize_t Got = ::recv(fd_, Chunk, sizeof Chunk, 0);
            if (Got <= 0)
                Fail("control connection ended");
            buffer_.append(Chunk, std::size_t(Got));
        }
    }
    int fd_;
    std::string buffer_;
};

void Expect(const std::string& Reply, char Class, const char* What)
{
    if (Reply.empty() || Reply[0] != Class) {
        errno = 0;
        Fail(std::string(What) + ": " + Reply);
    }
}

int OpenPassive(TControl& Control, const char* Host)
{
    const std::string Reply = Control.Command("PASV");
    Expect(Reply, '2', "PASV");
    int N[6];
    const auto Open = Reply.find('(');
    if (Open == std::string::npos
        || std::sscanf(Reply.c_str() + Open, "(%d,%d,%d,%d,%d,%d)", &N[0], &N[1], &N[2], &N[3], &N[4], &N[5]) != 6)
        Fail("PASV reply: " + Reply);
    return ConnectTo(Host, N[4] * 256 + N[5]);
}

double CpuSeconds()
{
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
        + double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

long long Receive(int Data, const std::string& Sink, int PipeKib)
{
    long long Total = 0;
    if (Sink == "null") {
        std::vector<char> Buffer(256 * 1024);
        for (ssize_t Got; (Got = ::recv(Data, Buffer.data(), Buffer.size(), 0)) > 0;)
            Total += Got;
        return Total;
    }
    if (Sink.rfind("copy:", 0) == 0) {
        const int File = ::open(Sink.c_str() + 5, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (File < 0)
            Fail("open " + Sink);
        std::vector<char> Buffer(256 * 1024);
        for (ssize_t Got; (Got = ::recv(Data, Buffer.data(), Buffer.size(), 0)) > 0;) {
            if (::write(File, Buffer.data(), std::size_t(Got)) != Got)
                Fail("write");
            Total += Got;
        }
        ::close(File);
        return Total;
    }
    const int File = ::open(Sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int Pipe[2];
    if (File < 0 || ::pipe2(Pipe, O_CLOEXEC) != 0)
        Fail("open " + Sink);
    const int PipeSize = ::fcntl(Pipe[1], F_SETPIPE_SZ, PipeKib * 1024);
    if (PipeSize < 0)
        Fail("F_SETPIPE_SZ");
    for (;;) {
        const ssize_t In = ::splice(Data, nullptr, Pipe[1], nullptr, std::size_t(PipeSize), SPLICE_F_MOVE);
        if (In < 0)
            Fail("splice from the socket");
        if (In == 0)
            break;
        for (ssize_t Left = In; Left > 0;) {
            const ssize_t Out = ::splice(Pipe[0], nullptr, File, nullptr, std::size_t(Left), SPLICE_F_MOVE);
            if (Out <= 0)
                Fail("splice to the file");
            Left -= Out;
        }
        Total += In;
    }
    ::close(File);
    return Total;
}

long long Send(int Data, const std::string& Source, int ChunkKib)
{
    long long Total = 0;
    const std::size_t Chunk = ChunkKib > 0 ? std::size_t(ChunkKib) * 1024 : std::size_t(1) << 40;
    if (Source.rfind("zero:", 0) == 0) {
        const long long Size = std::atoll(Source.c_str() + 5);
        std::vector<char> Buffer(std::min<std::size_t>(Chunk, 16u << 20));
        while (Total < Size) {
            const ssize_t Put = ::send(Data, Buffer.data(), std::size_t(std::min<long long>(Size - Total, Buffer.size())), MSG_NOSIGNAL);
            if (Put <= 0)
                Fail("send");
            Total += Put;
        }
        return Total;
    }
    const int File = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Status{};
    if (File < 0 || ::fstat(File, &Status) != 0)
        Fail("open " + Source);
    off_t Offset = 0;
    while (Offset < Status.st_size) {
        const ssize_t Put = ::sendfile(Data, File, &Offset, std::min(Chunk, std::size_t(Status.st_size - Offset)));
        if (Put <= 0)
            Fail("sendfile");
    }
    ::close(File);
    return Offset;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 8 || (std::strcmp(argv[1], "get") != 0 && std::strcmp(argv[1], "put") != 0)) {
        std::fputs("usage: ftp-ceiling get|put HOST PORT USER PASS REMOTE SINK|SOURCE [PIPE_KIB]\n", stderr);
        return 2;
    }
    const bool Get = std::strcmp(argv[1], "get") == 0;
    const char* Host = argv[2];
    TControl Control(ConnectTo(Host, std::atoi(argv[3])));
    Expect(Control.Reply(), '2', "greeting");
    const std::string User = Control.Command(std::string("USER ") + argv[4]);
    if (User[0] == '3')
        Expect(Control.Command(std::string("PASS ") + argv[5]), '2', "PASS");
    else
        Expect(User, '2', "USER");
    Expect(Control.Command("TYPE I"), '2', "TYPE I");

    const auto Start = std::chrono::steady_clock::now();
    const double CpuStart = CpuSeconds();
    const int Data = OpenPassive(Control, Host);
    Expect(Control.Command(std::string(Get ? "RETR " : "STOR ") + argv[6]), '1', Get ? "RETR" : "STOR");
    const long long Bytes = Get ? Receive(Data, argv[7], argc > 8 ? std::atoi(argv[8]) : 1024)
                                : Send(Data, argv[7], argc > 8 ? std::atoi(argv[8]) : 256);
    ::close(Data);
    Expect(Control.Reply(), '2', "transfer end");
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double Cpu = CpuSeconds() - CpuStart;
    std::printf("%lld bytes  %.3f s  cpu %.3f s  %.0f MiB/s\n", Bytes, Wall, Cpu, double(Bytes) / Wall / 1048576.0);
    Control.Command("QUIT");
    return 0;
}
