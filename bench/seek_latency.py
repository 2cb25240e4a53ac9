#!/usr/bin/env python3
"""seek_latency: how soon the window shows a move's place and plays its sound, on the whole player.

Runs the player under an Xvfb of its own with real keys (xdotool) and the sound going to SDL's disk
driver (in real time), in two passes over ten moves (Right, Left, 1, 2, 3, Home, ...):
  picture: paused, so that the window changes only when a move's place is shown; the time from the
           key to the first changed picture (the window read back through Xlib every millisecond);
  sound:   playing; the whole run's audio at the place each move lands on (from the window's frame
           log) is found in what the device played, and its position there set against the
           device's position when the key went.
Prints the median and the worst of each. Needs Xvfb, xdotool and a built player:
  bench/seek_latency.py build/flamecube
"""
import array
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
import wave

RATE = 44100
FPS = 35
FADE = 4410  # the device's fade-in after a move, and a margin: 0.1 s
PICTURE_MOVES = ["Right", "Right", "Left", "2", "Right", "1", "3", "Home", "2", "Right"]
SOUND_MOVES = ["2", "Right", "Right", "Left", "Right", "Left", "2", "Right", "Right", "Left"]  # each into the music


class Window:
    """The player's window read back through Xlib."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]

    def __init__(self, display, x, y, width, height):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(Window.XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(display.encode())
        # The screen where the window is: what a person sees (a GL window's own contents may lag).
        self.root = self.x.XDefaultRootWindow(self.d)
        self.left, self.top, self.width, self.height = x, y, width, height

    def pixels(self):
        image = self.x.XGetImage(self.d, self.root, self.left, self.top, self.width, self.height, 0xFFFFFFFF,
                                 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * self.height)
        self.x.XFree(image.contents.data)
        self.x.XFree(image)
        return data


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def wait(done, limit=20.0):
    until = time.monotonic() + limit
    while not done():
        if time.monotonic() > until:
            raise TimeoutError("seek_latency: timed out")
        time.sleep(0.001)


def read_samples(path):
    with wave.open(path) as w:
        return array.array("h", w.readframes(w.getnframes()))


def main():
    player = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/flamecube")
    tmp = tempfile.mkdtemp(prefix="seek-latency-")
    display = ":%d" % (200 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk", XDG_CONFIG_HOME=tmp)
    players = []
    try:
        wait(lambda: subprocess.run(["xdotool", "getmouselocation"], env=env,
                                    capture_output=True).returncode == 0)
        run_args = ["--seed", "1"]
        run([player, "--headless", "--wav", tmp + "/whole.wav", "--frame-log", tmp + "/whole.log"] + run_args,
            cwd=tmp)
        whole = read_samples(tmp + "/whole.wav")
        # Each scene's frame as the frame of the run it is (its moment is that over the frame rate).
        index = {tuple(line.split()[:2]): i for i, line in enumerate(open(tmp + "/whole.log"))}
        picture, sound = [], []
        for paused in (True, False):
            device = "%s/device-%d.raw" % (tmp, paused)
            log = "%s/window-%d.log" % (tmp, paused)
            p = subprocess.Popen([player, "--scale", "1", "--no-config", "--frame-log", log] + run_args,
                                 env=dict(env, SDL_DISKAUDIOFILE=device), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            players.append(p)
            found = []
            wait(lambda: found.append(subprocess.run(["xdotool", "search", "--name", "flamecube"], env=env,
                                                     capture_output=True, text=True).stdout.split()) or found[-1])
            window = int(found[-1][0])
            geometry = run(["xdotool", "getwindowgeometry", str(window)], env=env)
            width, height = map(int, geometry.split("Geometry: ")[1].split()[0].split("x"))
            x, y = map(int, geometry.split("Position: ")[1].split()[0].split(","))
            win = Window(display, x, y, width, height)
            played = lambda: os.path.getsize(device) // 4 if os.path.exists(device) else 0
            wait(lambda: played() > 2 * RATE)  # the audio rendered ahead is well past every place
            keyed = []  # the device's position at each key
            if paused:
                run(["xdotool", "key", "space"], env=env)
                time.sleep(0.3)  # the pause's last frame on the screen
            for k in PICTURE_MOVES if paused else SOUND_MOVES:
                before = win.pixels()
                keyed.append(played())
                start = time.monotonic()
                run(["xdotool", "key", k], env=env)
                if paused:
                    wait(lambda: win.pixels() != before)
                    picture.append(time.monotonic() - start)
                    print("picture %s: %.0f ms" % (k, 1000 * picture[-1]), file=sys.stderr)
                    time.sleep(0.2)
                else:
                    wait(lambda: played() > keyed[-1] + RATE)  # a second of its sound
            # To the credits, and Escape ends their wait: a run that ends so keeps its frame log.
            if paused:
                run(["xdotool", "key", "space"], env=env)
            run(["xdotool", "key", "3", "Escape"], env=env)
            p.wait()
            if paused:
                continue
            # Where each move landed: where the frames the window showed leave the run's order.
            shown = [index[tuple(line.split()[:2])] for line in open(log)]
            landed = [shown[i] for i in range(1, len(shown)) if shown[i] != shown[i - 1] + 1]
            raw = open(device, "rb").read()
            for frame, at in zip(landed, keyed):
                first = (frame * RATE // FPS + FADE) * 2
                probe = whole[first:first + 2 * 2205].tobytes()
                pos = raw.find(probe, at * 4)
                if pos >= 0:
                    sound.append((pos // 4 - FADE - at) / RATE)
        report("picture", picture)
        report("sound", sound)
    finally:
        for p in players:
            if p.poll() is None:
                p.kill()
                p.wait()
        xvfb.terminate()
        xvfb.wait()


def report(what, times):
    if not times:
        print("%s: no moves measured" % what)
        return
    print("%s: %d moves, median %.0f ms, worst %.0f ms" %
          (what, len(times), 1000 * statistics.median(times), 1000 * max(times)))


if __name__ == "__main__":
    main()
