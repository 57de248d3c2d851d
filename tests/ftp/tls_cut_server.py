"""A scripted FTP server over explicit TLS whose download data connection is cut short.

    tls_cut_server.py CERT KEY FINAL [DATA]

Serves one session on 127.0.0.1 (the port is printed as "PORT n" once it listens): AUTH TLS,
the login, PBSZ/PROT P, then for RETR a passive TLS data connection. With DATA "half" (the
default) it carries the first half of a 64 KiB file and is closed without close_notify, as a relay
or a broken server cuts it. With DATA "empty" it carries nothing and ends with close_notify, as a
server that refuses the file may end it before its refusal. After the data connection's end the
control connection answers RETR with FINAL: "none" (nothing at all), or a reply line such as
"426 Connection closed", "550 No such file" or "226 Transfer complete". Every command is written
to standard error. The process ends when the client closes the control connection.
"""
import socket
import ssl
import sys
import time

SIZE = 64 * 1024


def main():
    cert, key, final = sys.argv[1], sys.argv[2], sys.argv[3]
    empty = len(sys.argv) > 4 and sys.argv[4] == "empty"
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.create_server(("127.0.0.1", 0))
    print(f"PORT {listener.getsockname()[1]}", flush=True)
    conn, _ = listener.accept()
    control = conn
    reader = conn.makefile("rb")
    data_listener = None

    def reply(text):
        control.sendall(text.encode() + b"\r\n")

    reply("220 cut-short test server")
    while True:
        line = reader.readline()
        if not line:
            return
        command = line.decode(errors="replace").strip()
        print(command, file=sys.stderr, flush=True)
        verb = command.split(" ")[0].upper()
        if verb == "AUTH":
            reply("234 AUTH TLS OK")
            control = context.wrap_socket(conn, server_side=True)
            reader = control.makefile("rb")
        elif verb == "USER":
            reply("331 Password required")
        elif verb == "PASS":
            reply("230 Logged in")
        elif verb in ("PBSZ", "PROT", "TYPE", "OPTS"):
            reply("200 OK")
        elif verb == "FEAT":
            reply("211 No features")
        elif verb == "SYST":
            reply("215 UNIX Type: L8")
        elif verb == "REST":
            reply("350 Restarting")
        elif verb == "PWD":
            reply('257 "/" is the current directory')
        elif verb == "PASV":
            data_listener = socket.create_server(("127.0.0.1", 0))
            port = data_listener.getsockname()[1]
            reply(f"227 Entering Passive Mode (127,0,0,1,{port >> 8},{port & 255})")
        elif verb == "RETR" and empty:
            raw, _ = data_listener.accept()
            data = context.wrap_socket(raw, server_side=True)
            # close_notify, then the end; the client's own close_notify is not waited for long.
            data.settimeout(1.0)
            try:
                data.unwrap()
            except (OSError, ssl.SSLError):
                pass
            raw.close()
            time.sleep(0.3)  # the client sees the end well before the refusal
            if final != "none":
                reply(final)
        elif verb == "RETR":
            reply(f"150 Opening BINARY mode data connection for file ({SIZE} bytes)")
            raw, _ = data_listener.accept()
            data = context.wrap_socket(raw, server_side=True)
            data.sendall(bytes(i % 251 for i in range(SIZE // 2)))
            # Cut: the TCP connection ends under TLS; close_notify is never sent.
            socket.socket.shutdown(data, socket.SHUT_RDWR)
            data.close()
            if final != "none":
                reply(final)
        elif verb == "QUIT":
            reply("221 Bye")
            return
        else:
            reply("502 Not implemented")


if __name__ == "__main__":
    main()
