// manpage: writes flamecube(6) from the tables --help prints, so the page and the program cannot differ.
#include "manpage.h"

#include <cctype>
#include <vector>

#include "setup/help.h"
#include "setup/options.h"

namespace app {

namespace {

// Text for roff: backslashes escaped, option dashes as minus signs (so they can be copied), and a
// leading dot or quote kept from being read as a request.
std::string roff(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A dash counts as an option dash at the start of a word or straight after another dash. In
    // --png-dir the first two become minus signs, while the one after the g stays an ordinary
    // hyphen. The cast matters because isspace() is undefined for negative char values.
    const bool word_start = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])) != 0 || text[i - 1] == '(';
    const bool dash = c == '-' && (word_start || text[i - 1] == '-');
    if (c == '\\') {
      out += "\\e";
    } else if (dash) {
      out += "\\-";
    } else if (c == '\n') {
      // Table texts may hold line breaks of their own. Left in, one would end the request line the
      // text is placed on, or let the next word start a line and be read as a request.
      out += ' ';
    } else {
      out += c;
    }
  }
  // \& prints nothing but takes the first place on the line. Checking the first character is
  // enough, since no newline is left in the text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Text lines of at most 80 bytes, broken at spaces; requests stay whole.
std::string wrapped(const std::string& page) {
  constexpr std::size_t kWidth = 80;
  std::string out;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    // A last line without a newline is still handled, and gains one below.
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(start, end - start);
    while (line.size() > kWidth && line[0] != '.') {
      // The search starts at index 80, so the part before the space is at most 80 bytes. The width
      // counts source bytes, with roff escapes included.
      std::size_t cut = line.rfind(' ', kWidth);
      // A break here would put a dot or quote at the start of the next line, where roff reads a
      // request, so an earlier space is tried. Reading cut + 1 stays in bounds: the line is longer
      // than 80 bytes and cut is at most 80, so at worst it reads the string's terminator.
      while (cut != std::string::npos && cut > 0 && (line[cut + 1] == '.' || line[cut + 1] == '\'')) {
        cut = line.rfind(' ', cut - 1);
      }
      // With no usable space the line stays long. Cutting at index 0 would put out an empty line,
      // which roff shows as a gap.
      if (cut == std::string::npos || cut == 0) break;
      out += line.substr(0, cut) + "\n";
      line = line.substr(cut + 1);
    }
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

// The first letter is raised for the heading, so "music" becomes "Music". An empty group has no
// letter to raise and gets a fixed title.
std::string heading(const std::string& group) {
  if (group.empty()) return "Information";
  std::string title = group;
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

std::string options_section() {
  std::string out = ".SH OPTIONS\n";
  // Starts as a name that no group should have. Starting empty would hide the heading of a first
  // group whose name is empty.
  std::string group = "-";
  for (const OptionDoc& d : option_docs()) {
    // A heading is written whenever the group changes, so the options of one group must stand
    // together in option_docs() or its heading appears twice.
    if (group != d.group) {
      group = d.group;
      out += ".SS " + heading(group) + "\n";
    }
    out += ".TP\n";
    if (*d.value != '\0') {
      // .BI sets its arguments in bold and italic by turns and joins them without a gap, so the
      // space after the name sits inside the quotes. A name --fps with value N gives .BI "\-\-fps
      // " "N".
      out += ".BI \"" + roff(d.name) + " \" \"" + roff(d.value) + "\"\n";
    } else {
      out += ".B " + roff(d.name) + "\n";
    }
    out += roff(d.help) + "\n";
  }
  return out;
}

// .TP takes the next line as the tag and the text after it as the indented body, so each row must
// give exactly these lines in this order.
std::string table(const std::vector<HelpRow>& rows) {
  std::string out;
  for (const HelpRow& r : rows) out += ".TP\n.B " + roff(r.what) + "\n" + roff(r.meaning) + "\n";
  return out;
}

std::string examples_section() {
  std::string out = ".SH EXAMPLES\n";
  for (const HelpRow& r : examples()) {
    // The joining space is added only when there are arguments. roff() then runs on the whole
    // command, so its option dashes become minus signs and the line can be pasted into a shell.
    const std::string command = std::string("flamecube") + (*r.what != '\0' ? " " : "") + r.what;
    out += ".TP\n.B \"" + roff(command) + "\"\n" + roff(r.meaning) + "\n";
  }
  return out;
}

// This text and the three below are ready-made roff and do not pass through roff(): option dashes
// and backslashes must be escaped by hand. Each starts with its own .SH and ends with a newline,
// so the next piece begins on a fresh line.
const char* const kDescription = R"(.SH DESCRIPTION
.B flamecube
is a self-running demo in the style of the early-1990s PC scene: a silent picture scene in which a
logo wobbles like a rubber sheet and melts, then a tumbling, morphing, plasma-textured object in
fire with FM music from an emulated OPL2 chip, then the credits in text mode.
.PP
By default it plays in a window with sound, shown at 4:3 as a CRT showed it.
Escape shortens the demo: it ends the current scene, and in the credits it ends the wait.
Started without a display, it renders the run to
.I flamecube.mp4
instead.
.PP
With
.B \-\-headless
it runs on a virtual clock, without a window or an audio device, and writes what the capture
options ask for: video, PNG frames, WAV audio, the chip's register writes and logs.
A run with
.B \-\-seed
is deterministic: the same seed gives the same frames, chip writes and files.
.PP
An option's value follows it as the next argument, or after an equals sign
.RB ( \-\-fps=70 ).
A
.I FILE
of
.B \-
is standard output (for
.BR \-\-song ,
standard input).
)";

// \% before a path keeps roff from hyphenating it, and \e prints a backslash.
const char* const kFiles = R"(.SH FILES
.TP
.I $XDG_PICTURES_DIR/flamecube\-YYYYMMDD\-HHMMSS.png
The screenshots that F12 saves, named after the local time, then with
.BR \-2 ", " \-3
and on: an existing file is never overwritten.
The folder is
.BR XDG_PICTURES_DIR ,
else the pictures folder that
.I \%~/.config/user\-dirs.dirs
names (the one
.B xdg\-user\-dir PICTURES
prints), else the current folder; on Windows, the Pictures folder.
The window says where each one went.
.TP
.I $XDG_CONFIG_HOME/flamecube/settings.conf
What the window remembers between runs: its size and place, fullscreen, the scaling, the volume
and mute
.RI ( \%~/.config/flamecube/settings.conf
when
.B XDG_CONFIG_HOME
is not set; on Windows
.IR %APPDATA%\eflamecube\esettings.conf ).
Options on the command line win over it;
.B \-\-no\-config
neither reads nor writes it.
.TP
.I flamecube.mp4
The video written in the current folder when flamecube is started without a display, without
.B \-\-headless
and without any other output; when that name is taken,
.I flamecube\-2.mp4
and on, so an earlier run's video stays.
)";

const char* const kEnvironment = R"(.SH ENVIRONMENT
.TP
.BR DISPLAY ", " WAYLAND_DISPLAY
The display the window opens on.
With neither set, and no
.B SDL_VIDEODRIVER
named, flamecube opens no window and renders the run to
.I flamecube.mp4
in the current folder.
.TP
.B SDL_VIDEODRIVER
SDL's video driver, for example x11, wayland or kmsdrm.
SDL's invisible dummy and offscreen drivers are used only when named here; the run is then paced
as in a window, with nothing shown.
.TP
.B SDL_AUDIODRIVER
SDL's audio driver, for example pipewire, pulseaudio or alsa.
Without a working audio device the music is silent and the run keeps its timing.
.TP
.B XDG_PICTURES_DIR
The folder for screenshots, when set.
.TP
.B XDG_CONFIG_HOME
Where
.I user\-dirs.dirs
and the window's settings are, when set; otherwise
.IR \%~/.config .
.TP
.B NO_COLOR
When set to any value, the credits are printed to the terminal without colour, as they are when
standard output is not a terminal or
.B TERM
is dumb.
)";

const char* const kSeeAlso = R"(.SH SEE ALSO
.BR xdg\-user\-dir (1),
.BR ffmpeg (1)
.PP
The README in the package's documentation folder,
.IR \%/usr/share/doc/flamecube/ .
)";

}  // namespace

// Joins the sections in page order and wraps them last, so text from the tables and the fixed
// texts gets the same line limit. The date goes into the title line as given, without escaping.
std::string manual_page(const std::string& date) {
  std::string out = ".\\\" flamecube(6), generated from the program's own tables; edit those, not this file.\n";
  // FLAMECUBE_VERSION must be a string literal, because it is joined to its neighbours at compile
  // time.
  out += ".TH FLAMECUBE 6 \"" + date + "\" \"flamecube " FLAMECUBE_VERSION "\" \"Games\"\n";
  out += ".SH NAME\nflamecube \\- a self-running demo in the early-1990s PC style\n";
  out += ".SH SYNOPSIS\n.B flamecube\n.RI [ options ]\n";
  out += kDescription;
  out += options_section();
  out += ".SH KEYS\nIn the window:\n" + table(window_keys());
  out += kFiles;
  out += ".SH EXIT STATUS\n" + table(exit_statuses());
  out += kEnvironment;
  out += examples_section();
  out += kSeeAlso;
  return wrapped(out);
}

}  // namespace app
