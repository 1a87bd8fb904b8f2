# A TLS web server on loopback that answers the year lookup's requests from
# recorded replies. Rules (JSON): [{"contains": text, "status": 200,
# "file": name}, {"contains": text, "close": true} or {"contains": text,
# "stall": true} (answers nothing for a minute); "waitfor": path holds the
# answer until that file exists (at most 30 s)], the first rule whose
# text is part of the request's path wins. Every request is appended to the
# log file as "path<TAB>user-agent".
import http.server, json, os, ssl, sys, time

rules_file, replies, log_file, cert, key = sys.argv[1:6]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(log_file, "a") as log:
            log.write(self.path + "\t" + self.headers.get("User-Agent", "") + "\n")
        with open(rules_file) as f:
            rules = json.load(f)
        for rule in rules:
            if rule["contains"] in self.path:
                break
        else:
            rule = {"status": 404}
        if rule.get("waitfor"):
            deadline = time.time() + 30
            while not os.path.exists(rule["waitfor"]) and time.time() < deadline:
                time.sleep(0.05)
        if rule.get("stall"):
            time.sleep(60)
            return
        if rule.get("close"):
            self.close_connection = True
            return
        body = b""
        if "file" in rule:
            with open(os.path.join(replies, rule["file"]), "rb") as f:
                body = f.read()
        self.send_response(rule.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
c.minimum_version = ssl.TLSVersion.TLSv1_2
c.load_cert_chain(cert, key)
s.socket = c.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
