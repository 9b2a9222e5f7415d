# Shared pieces of the load scripts: a console server on a free loopback port
# over a throw-away state directory, raw HTTP requests, wrk runs and /proc
# readings. Traffic goes to 127.0.0.1 only; every wait here has a deadline.
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BIN = os.environ.get("DASHBOARD_BIN_DIR", os.path.join(ROOT, "build", "bin"))
HOST = "127.0.0.1"

STATE_FILES = {
    "PAPYRN_DASHBOARD_DB": "dashboard.db",
    "PAPYRN_DASHBOARD_HTML": "dashboard.html",
    "PAPYRN_FEEDBACK_CSV": "feedback.csv",
    "PAPYRN_CARD_STATUS_CSV": "card_status.csv",
    "PAPYRN_CARD_ASSIGNMENT_CSV": "card_assignment.csv",
    "PAPYRN_GROUP_LINKS_CSV": "group_links.csv",
    "PAPYRN_CARD_DEADLINES_CSV": "card_deadlines.csv",
    "PAPYRN_SCHEDULE_CSV": "schedule.csv",
    "PAPYRN_CHAT_SETTINGS_FILE": "chat_settings.json",
    "PAPYRN_CHAT_HISTORY_FILE": "chat_history.json",
}


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)



def stop_process(proc, sig):
    """Asks a child to stop with `sig`, and kills it when it has not within 10 s."""
    if proc.poll() is None:
        proc.send_signal(sig)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=10)

class Dashboard:
    """A console server over a fresh state directory; `sample` rows first.
    `share`: another Dashboard whose state directory this one serves too, as a
    second process over the same files. `nofile`: the descriptor limit of the
    server process. `programs`: the directory of the programs to run (default BIN).
    `cpus`: the processors the server may run on (as taskset gives them), to
    stand for a machine with fewer; default all."""

    def __init__(self, sample=0, detail_bytes=10000, env=None, fake_bin=None, share=None, nofile=None,
                 programs=None, seed=1, cpus=None):
        self.programs = programs or BIN
        self.owns_dir = share is None
        self.dir = tempfile.mkdtemp(prefix="dashboard-load-") if share is None else share.dir
        self.bin_dir = tempfile.mkdtemp(prefix="bin-", dir=self.dir)
        # The console entry opens the page URL; a fake opener keeps that inert.
        write_script(os.path.join(self.bin_dir, "xdg-open"), "#!/bin/sh\nexit 0\n")
        for name, text in (fake_bin or {}).items():
            write_script(os.path.join(self.bin_dir, name), text)
        self.port = free_port()
        base = {k: v for k, v in os.environ.items() if not k.startswith("PAPYRN_")}
        base.update({k: os.path.join(self.dir, v) for k, v in STATE_FILES.items()})
        base["PAPYRN_DASHBOARD_PORT"] = str(self.port)
        base["PAPYRN_CHAT_BACKEND"] = "cli"
        base["PATH"] = self.bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        base.update(env or {})
        self.env = base
        self.db = base["PAPYRN_DASHBOARD_DB"]
        if sample:
            self.sample(sample, detail_bytes, seed)
        def limit_server():
            if nofile:
                import resource
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
            if cpus:
                os.sched_setaffinity(0, cpus)

        self.proc = subprocess.Popen([os.path.join(self.programs, "papyrn-dashboard-server")], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     preexec_fn=limit_server if nofile or cpus else None)
        self.pid = self.proc.pid
        deadline = time.monotonic() + 20
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError("server exited: " + self.proc.stderr.read().decode(errors="replace"))
            try:
                if request("GET", "/api/status", port=self.port, timeout=2)[0] == 200:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("server did not start")
            time.sleep(0.05)
        self.token = page_token(request("GET", "/", port=self.port, timeout=60)[2])

    def sample(self, count, detail_bytes=10000, seed=1):
        subprocess.run([os.path.join(self.programs, "papyrn-dashboard-sample"), "--count", str(count), "--detail-bytes",
                        str(detail_bytes), "--seed", str(seed)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, timeout=120)

    def path(self, name):
        return os.path.join(self.dir, name)

    def get(self, target, timeout=30):
        return request("GET", target, port=self.port, timeout=timeout)

    def post(self, target, payload, timeout=30, token=None):
        body = json.dumps(payload, ensure_ascii=False).encode()
        headers = {"Content-Type": "application/json", "X-Papyrn-Chat-Token": token or self.token}
        return request("POST", target, body=body, headers=headers, port=self.port, timeout=timeout)

    def stop(self):
        stop_process(self.proc, signal.SIGINT)
        shutil.rmtree(self.dir if self.owns_dir else self.bin_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class NoReply(Exception):
    """The server closed the connection without writing a byte."""


def request(method, target, body=b"", headers=None, port=None, timeout=30):
    """One HTTP/1.0 exchange; returns (status, headers dict, body bytes)."""
    head = f"{method} {target} HTTP/1.0\r\nHost: {HOST}:{port}\r\n"
    for k, v in (headers or {}).items():
        head += f"{k}: {v}\r\n"
    if body or method == "POST":
        head += f"Content-Length: {len(body)}\r\n"
    with socket.create_connection((HOST, port), timeout=timeout) as s:
        s.sendall(head.encode() + b"\r\n" + body)
        data = read_all(s, timeout)
    if not data:
        raise NoReply(target)
    head_bytes, _, payload = data.partition(b"\r\n\r\n")
    lines = head_bytes.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    fields = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        fields.setdefault(k.strip().lower(), v.strip())
    if "content-length" in fields and len(payload) != int(fields["content-length"]):
        raise OSError(f"short body for {target}: {len(payload)} of {fields['content-length']}")
    return status, fields, payload


def read_all(s, timeout):
    deadline = time.monotonic() + timeout
    chunks = []
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no end of reply")
        s.settimeout(left)
        try:
            chunk = s.recv(1 << 20)
        except ConnectionResetError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)


TOKEN_RE = re.compile(rb'<script id="chatToken" type="application/json">(.*?)</script>', re.S)
FINGERPRINT_RE = re.compile(rb"var initialStatusFingerprint=(\"(?:[^\"\\]|\\.)*\");")


def write_chat_history_with_images(path, image_bytes, turns=4, images_per_turn=3, seed=1):
    """A chat history of `turns` questions with pasted images (random bytes,
    `image_bytes` of base64 text in all) and their answers, as the chat writes it."""
    import base64
    import random
    rng = random.Random(seed)
    each = max(3, image_bytes // (turns * images_per_turn) // 4 * 3)
    history = []
    for t in range(turns):
        images = [{"base64": base64.b64encode(rng.randbytes(each)).decode(), "mime_type": "image/png"}
                  for _ in range(images_per_turn)]
        history.append({"role": "user", "content": f"붙여 넣은 화면 {t + 1}의 공문을 요약해 주세요.", "images": images})
        history.append({"role": "assistant", "content": f"**요약 {t + 1}**: 제출 기한은 9월 5일입니다."})
    with open(path, "w", encoding="utf-8") as f:
        json.dump(history, f, ensure_ascii=False, indent=2)


def page_token(page):
    m = TOKEN_RE.search(page)
    if not m:
        raise RuntimeError("no page token in the page")
    return json.loads(m.group(1).replace(b"<\\/", b"</"))


def page_fingerprint(page):
    m = FINGERPRINT_RE.search(page)
    return json.loads(m.group(1)) if m else None


def fingerprint_key(text):
    count, _, latest = text.partition(":")
    return int(count), latest


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


WRK_REPORT = r"""
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'WRK_JSON {"requests": %d, "duration_us": %d, "bytes": %d, "connect": %d, "read": %d, "write": %d, ' ..
    '"status": %d, "timeout": %d, "latency_mean_us": %f, "latency_p50_us": %d, "latency_p99_us": %d, ' ..
    '"latency_max_us": %d}\n',
    summary.requests, summary.duration, summary.bytes, e.connect, e.read, e.write, e.status, e.timeout,
    latency.mean, latency:percentile(50), latency:percentile(99), latency.max))
end
"""


def cpu_seconds(pids):
    """User and system time of the processes, their ended threads included."""
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (FileNotFoundError, ProcessLookupError):
                pass
    return found


def wrk(url, seconds=10, connections=32, wrk_threads=4, pid=None, cpu_pids=None):
    """Runs wrk; returns its figures, with the peak RSS of `pid` meanwhile and
    the CPU time per request of `cpu_pids` (default: `pid`)."""
    cpu_pids = cpu_pids or ([pid] if pid is not None else [])
    cpu_before = cpu_seconds(cpu_pids)
    with tempfile.NamedTemporaryFile("w", suffix=".lua", delete=False) as f:
        f.write(WRK_REPORT)
        script = f.name
    try:
        proc = subprocess.Popen(["wrk", "-t", str(wrk_threads), "-c", str(connections), "-d", f"{seconds}s",
                                 "--timeout", "20s", "-s", script, url],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        peak = 0
        deadline = time.monotonic() + seconds + 60
        while proc.poll() is None:
            if pid is not None:
                peak = max(peak, rss_kib(pid))
            if time.monotonic() > deadline:
                proc.kill()
            time.sleep(0.1)
        out = proc.stdout.read()
    finally:
        os.unlink(script)
    m = re.search(r"WRK_JSON (\{.*\})", out)
    if not m:
        raise RuntimeError("wrk gave no figures:\n" + out)
    figures = json.loads(m.group(1))
    figures["rps"] = figures["requests"] / (figures["duration_us"] / 1e6)
    figures["errors"] = sum(figures[k] for k in ("connect", "read", "write", "status", "timeout"))
    figures["peak_rss_kib"] = peak
    figures["cpu_ms_per_request"] = (cpu_seconds(cpu_pids) - cpu_before) * 1000 / max(1, figures["requests"])
    return figures


class Nginx:
    """nginx on a free loopback port serving files of `files` (path -> (bytes, type))."""

    def __init__(self, files):
        self.dir = tempfile.mkdtemp(prefix="dashboard-nginx-")
        os.chmod(self.dir, 0o755)  # workers may run as another user
        root = os.path.join(self.dir, "www")
        os.mkdir(root)
        locations = []
        for i, (target, (data, content_type)) in enumerate(files.items()):
            name = f"f{i}"
            with open(os.path.join(root, name), "wb") as f:
                f.write(data)
            locations.append(f'    location = {target} {{ default_type "{content_type}"; '
                             f"add_header Cache-Control \"no-store, no-cache, must-revalidate\"; "
                             f"rewrite ^ /{name} break; }}")
        self.port = free_port()
        conf = os.path.join(self.dir, "nginx.conf")
        tmp = os.path.join(self.dir, "tmp")
        os.mkdir(tmp)
        with open(conf, "w") as f:
            f.write(f"""daemon off;
worker_processes auto;
pid {self.dir}/nginx.pid;
error_log {self.dir}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  sendfile on;
  keepalive_timeout 0;
  client_body_temp_path {tmp}/body; proxy_temp_path {tmp}/proxy; fastcgi_temp_path {tmp}/fastcgi;
  uwsgi_temp_path {tmp}/uwsgi; scgi_temp_path {tmp}/scgi;
  server {{
    listen {HOST}:{self.port};
    root {root};
{chr(10).join(locations)}
  }}
}}
""")
        self.proc = subprocess.Popen(["nginx", "-p", self.dir, "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                if request("GET", next(iter(files)), port=self.port, timeout=2)[0] == 200:
                    break
            except OSError:
                pass
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("nginx did not start")
            time.sleep(0.05)

    def stop(self):
        stop_process(self.proc, signal.SIGQUIT)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
