#!/usr/bin/env bash
# State that outlives a call (a namespace-scope or function-static variable that can
# change) makes a run depend on the runs and tests before it; only the allowlist has it.
set -euo pipefail
cd "$(dirname "$0")/.."

exec python3 - <<'PY'
import os, re, subprocess, sys

# The program-wide values, written once at start; the installed host
# services; the installed run context and its drive letters, each set only
# for one run's span; what the ending signals' handler reads. By file name,
# so that moving a layer's files keeps them allowed.
ALLOWED = {
    ("settings.h", "Settings"),
    ("settings.h", "HomeDir"),
    ("settings.h", "OutDir"),
    ("settings.h", "BoxCount"),
    ("settings.h", "SavedHeadersName"),
    ("settings.h", "SystemLogOn"),
    ("host.cpp", "installed"),
    ("run_context.cpp", "current"),
    ("drive_map.cpp", "run_map"),
    # What a signal handler must find without being handed it: child groups, grace, scratch list.
    ("ending_signals.cpp", "handler_state"),
}
TOPS = ["src", "common", "kit"]
# const objects that still lead to something that changes: an owning pointer
# or a C library's handle.
HANDLES = re.compile(r"\b(unique_ptr|shared_ptr|locale_t|FILE|DIR)\b")

def blank(text):
    """Comments, literals and preprocessor lines become blanks; line breaks stay."""
    out, i, n = [], 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j])); i = j; continue
        if c == "\n":
            at_line_start = True; out.append(c); i += 1; continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i); j = n if j < 0 else j
            out.append(" " * (j - i)); i = j; continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2); j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j])); i = j; continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            j = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j])); i = j; continue
        if c == "'":
            k = i
            while k > 0 and (text[k - 1].isalnum() or text[k - 1] in "_.'"):
                k -= 1
            if k < i and text[k].isdigit():  # a digit separator: 2'000'000
                out.append(c); i += 1; continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c); i = j + 1; continue
        out.append(c); i += 1
    return "".join(out)

def strip_angles(s):
    """Template arguments out of a declaration: std::map<K, V> becomes std::map<>."""
    out, depth = [], 0
    for c in s:
        if c == "<":
            depth += 1
            if depth == 1:
                out.append("<")
        elif c == ">" and depth:
            depth -= 1
            if depth == 0:
                out.append(">")
        elif depth == 0:
            out.append(c)
    return "".join(out)

def split_initializer(s):
    """The declaration before its first "=" that is an assignment, and what follows."""
    depth = 0
    for i, c in enumerate(s):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif c == "=" and depth == 0 and s[i - 1:i] not in ("=", "!", "<", ">") \
                and s[i + 1:i + 2] != "=":
            return s[:i], s[i + 1:]
    return s, ""

def lead_in(s):
    """Attributes, template heads and access labels off the front."""
    while True:
        t = s.lstrip()
        t = re.sub(r"^\[\[.*?\]\]", "", t)
        t = re.sub(r"^(public|private|protected)\s*:(?!:)", "", t)
        if t.startswith("template"):
            m = re.match(r"template\s*", t)
            rest, depth = t[m.end():], 0
            for i, c in enumerate(rest):
                depth += c == "<"
                depth -= c == ">"
                if depth == 0:
                    t = rest[i + 1:]
                    break
        if t == s:
            return s
        s = t

SKIP_FIRST = {"using", "typedef", "namespace", "static_assert", "friend", "extern", "concept",
              "return", "enum"}

def judge(stmt, scope):
    """Why a statement declares changeable static state, or None."""
    s = " ".join(lead_in(stmt).split())
    if not s:
        return None
    words = re.findall(r"[A-Za-z_]\w*", s)
    if not words or words[0] in SKIP_FIRST:
        return None
    if words[0] in ("class", "struct", "union"):
        # Only "struct { ... } name;" declares an object.
        m = re.search(r"\{\}\s*([A-Za-z_]\w*)", s)
        return "an object of a type defined in place" if m else None
    if scope == "class" and "static" not in words:
        return None  # a data member: each object's own
    head, init = split_initializer(s)
    if "operator" in re.findall(r"[A-Za-z_]\w*", head):
        return None
    flat = strip_angles(head)
    # A function cannot be declared static inside a function: there it is an object.
    if "(" in flat and scope != "function":
        pointer_to_function = re.search(r"\(\s*[*&]\s*\w+\s*\)", flat)
        # "Name(80, 'x')" builds an object; "Name(int, char)" names a function.
        made = re.search(r"\w\s*\(\s*(?:[-\d\"'{]|\)\s*\{\})", flat)
        if not pointer_to_function and not made:
            return None
    kinds = re.findall(r"[A-Za-z_]\w*", flat)
    if "constexpr" in kinds:
        return None
    if re.match(r"\s*\[[^\]]*\]\s*(\([^)]*\))?[^{}()]*\{\}\s*$", init):
        return None  # a lambda, which holds nothing that changes
    top = re.sub(r"\(.*", "", flat)
    if "*" in top:
        if "const" in re.findall(r"\w+", top[top.rindex("*"):]):
            return None
        return "a pointer that can be set again"
    if "&" in top:
        return None if "const" in kinds else "a reference to something that changes"
    if "const" in kinds:
        if HANDLES.search(head) and not re.search(r"<\s*const\b", head):
            return "const, but it leads to something that changes"
        return None
    return "can change"

def name_of(stmt):
    head = split_initializer(" ".join(lead_in(stmt).split()))[0]
    head = re.sub(r"\{\}\s*$", "", strip_angles(head))
    pointed = re.search(r"\(\s*[*&]\s*(\w+)\s*\)", head)
    if pointed:
        return pointed.group(1)
    head = re.sub(r"\(.*", "", head)
    names = re.findall(r"[A-Za-z_][\w:]*", re.sub(r"\[[^\]]*\]", "", head))
    return names[-1].split("::")[-1] if names else "?"

def scan(path):
    text = blank(open(path, encoding="utf-8", errors="replace").read())
    found = []
    stack = [("ns", "", 0)]   # (scope, statement before the brace, its line)
    stmt, start, line = "", 0, 1
    def scope():
        return stack[-1][0]
    def declares():  # a statement that may declare static state here
        if scope() in ("ns", "class"):
            return True
        return re.match(r"\s*(static|thread_local)\b", stmt) is not None
    for c in text:
        if c == "\n":
            line += 1
        if c == ";":
            # Inside an initializer a statement can only be a lambda's: a function body.
            if scope() != "enum" and declares():
                why = judge(stmt, scope() if scope() in ("ns", "class") else "function")
                if why:
                    found.append((start, name_of(stmt), why))
            stmt = ""
            continue
        if c == "{":
            kind = "code"
            if declares():
                s = " ".join(lead_in(stmt).split())
                words = re.findall(r"[A-Za-z_]\w*", s)
                head = split_initializer(s)[0]
                if scope() == "ns" and (words[:1] == ["namespace"] or
                                        (words[:1] == ["extern"] and "(" not in s)):
                    kind = "ns"
                elif "enum" in words[:1]:
                    kind = "enum"
                elif words[:1] and words[0] in ("class", "struct", "union") and head == s \
                        and "(" not in s:
                    kind = "class"
                elif head != s or "(" not in s:
                    kind = "init"
            if kind in ("init", "class", "enum"):
                stack.append((kind, stmt, start))
            else:
                stack.append((kind, "", 0))
            stmt = ""
            continue
        if c == "}":
            kind, saved, saved_start = stack.pop() if len(stack) > 1 else ("ns", "", 0)
            if kind in ("init", "class", "enum"):
                stmt, start = saved + "{}", saved_start
            else:
                stmt = ""
            continue
        if not stmt.strip() and not c.isspace():
            start = line
        stmt += c
    return found

listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--"] + TOPS,
                        check=True, capture_output=True, text=True).stdout.splitlines()
files = sorted({f for f in listed if f.endswith((".h", ".cpp")) and os.path.isfile(f)})
report, allowed = [], 0
for f in files:
    for number, name, why in scan(f):
        if (os.path.basename(f), name) in ALLOWED:
            allowed += 1
        else:
            report.append("  %s:%d: %s (%s)" % (f, number, name, why))
if report:
    print("check-static-state: %d variable(s) outlive a call and can change:" % len(report))
    print("\n".join(report))
    sys.exit(1)
print("check-static-state: ok, %d files, no static state but the %d allowed" % (len(files), allowed))
PY
