"""A pyftpdlib server for the test peers: a writable user and a read-only anonymous tree.

pyftpdlib's own command line offers one or the other, not both; scripts/peers/up starts this.
With --tls CERT_AND_KEY it is pyftpdlib's TLS handler (explicit TLS only: pyftpdlib has no
implicit mode), which needs pyOpenSSL (Debian's python3-openssl), with TLS required on the
control and the data connections.
"""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--passive", required=True, help="LOW-HIGH passive port range")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--user-root", required=True)
    parser.add_argument("--anon-root", required=True)
    parser.add_argument("--ipv6", action="store_true", help="listen on ::1 as well (same port)")
    parser.add_argument("--tls", metavar="CERT_AND_KEY", help="explicit TLS, required, with this PEM file")
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    authorizer = DummyAuthorizer()
    # e l r a d f m w M T: change dir, list, read, append, delete, rename, mkdir, write,
    # chmod, set modification time.
    authorizer.add_user(args.user, args.password, args.user_root, perm="elradfmwMT")
    authorizer.add_anonymous(args.anon_root, perm="elr")

    low, high = (int(p) for p in args.passive.split("-"))
    handler = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler

        handler = TLS_FTPHandler
        handler.certfile = args.tls
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.passive_ports = range(low, high + 1)
    handler.permit_foreign_addresses = False

    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 256
    if args.ipv6:
        # A second listener in the same loop: the IPv6 tests reach the same server on ::1.
        server6 = FTPServer(("::1", args.port), handler)
        server6.max_cons = 256
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
