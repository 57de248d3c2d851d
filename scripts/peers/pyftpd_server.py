"""A pyftpdlib server for the test peers: a writable user and a read-only anonymous tree.

pyftpdlib's own command line offers one or the other, not both; scripts/peers/up starts this.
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
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    authorizer = DummyAuthorizer()
    # e l r a d f m w M T: change dir, list, read, append, delete, rename, mkdir, write,
    # chmod, set modification time.
    authorizer.add_user(args.user, args.password, args.user_root, perm="elradfmwMT")
    authorizer.add_anonymous(args.anon_root, perm="elr")

    low, high = (int(p) for p in args.passive.split("-"))
    handler = FTPHandler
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
