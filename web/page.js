// The page around the program (web/main.cpp): the menu bar, the About box and the end,
// and the browser's events turned into the program's calls, as Windows turns them into
// messages for the window procedure. Nothing here touches the world itself.
//
// The link puts this in front of Emscripten's script, in one script (its minimal
// runtime): Module is what that script reads, and the program's calls are the script's
// globals _WebLeftButtonDown and so on, there once the program's main has called listen.
// The link's minifier drops a "use strict", so none is written here.

var Module = (function () {
    var canvas = document.getElementById("canvas");
    var about = document.getElementById("about");
    var accelerators = JSON.parse(document.getElementById("accelerators").textContent);
    var holdTime = 500; // ms a finger rests on the canvas to remove the newest glyph
    var slop = 10; // CSS px a tap may move and still be a tap
    var openMenu = null; // the drop-down that is open, if any
    var touch = null; // the finger on the canvas, if any

    var program = {
        canvas: canvas,
        wasm: bytes(document.getElementById("program").textContent),
        listen: listen,
        started: false, // true once the program has painted and takes input
        showAboutBox: showAboutBox,
        showEnded: showEnded,
    };

    function bytes(base64) {
        var text = atob(base64.trim());
        var data = new Uint8Array(text.length);
        for (var i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
        return data;
    }

    // Where an event happened on the canvas, in whole CSS pixels from its top-left corner.
    // An event the canvas gets is on one of its pixels, as a click in the client area is,
    // though at a fractional zoom its point may lie a fraction outside.
    function place(event) {
        var box = canvas.getBoundingClientRect();
        var x = Math.floor(event.clientX - box.left);
        var y = Math.floor(event.clientY - box.top);
        return [
            Math.max(0, Math.min(x, canvas.clientWidth - 1)),
            Math.max(0, Math.min(y, canvas.clientHeight - 1)),
        ];
    }

    // An open drop-down holds the world still, as the menu loop does on Windows; once
    // closed, the keys go to the canvas again, as they go back to the window.
    function setMenu(menu) {
        if (menu === openMenu) return;
        if (openMenu) {
            openMenu.hidden = true;
            openMenu.previousElementSibling.setAttribute("aria-expanded", "false");
        }
        openMenu = menu;
        if (menu) {
            menu.hidden = false;
            menu.previousElementSibling.setAttribute("aria-expanded", "true");
        } else {
            canvas.focus();
        }
        _WebMenuOpen(menu ? 1 : 0);
    }

    // A menu item or an accelerator.
    function command(id) {
        setMenu(null);
        canvas.focus();
        _WebCommand(id);
    }

    function showAboutBox() {
        var box = canvas.getBoundingClientRect();
        about.style.left = box.left + "px";
        about.style.top = box.top + "px";
        about.showModal();
        document.getElementById("about-ok").focus();
    }

    // In place of the window, one line: the program has ended, or cannot start.
    function showOnly(id) {
        document.getElementById("menubar").hidden = true;
        canvas.hidden = true;
        document.getElementById(id).hidden = false;
    }

    function showEnded() {
        showOnly("ended");
    }

    // Emscripten's runtime, after this script, starts the program with one call of
    // WebAssembly.instantiate and has no way out should it fail: without WebAssembly,
    // or in a browser that refuses to compile it under the page's policy. That call is
    // taken here, to say so in the page instead of leaving a dead menu bar.
    function guardStart() {
        var engine = window.WebAssembly;
        if (!engine) {
            engine = window.WebAssembly = {
                instantiate: function () {
                    return Promise.reject(new Error("no WebAssembly"));
                },
            };
        }
        var instantiate = engine.instantiate;
        engine.instantiate = function (binary, imports) {
            engine.instantiate = instantiate;
            return instantiate.call(engine, binary, imports).catch(function () {
                showOnly("cannot-start");
                return new Promise(function () {}); // the runtime's start never comes
            });
        };
    }

    function finger(event) {
        for (var i = 0; i < event.changedTouches.length; ++i)
            if (event.changedTouches[i].identifier === touch.id) return event.changedTouches[i];
        return null;
    }

    function listen() {
        program.started = true;
        document.querySelectorAll("#menubar .menu > button").forEach(function (title) {
            var menu = title.nextElementSibling;
            title.addEventListener("click", function () {
                setMenu(openMenu === menu ? null : menu);
            });
            title.addEventListener("mouseenter", function () {
                if (openMenu) setMenu(menu);
            });
        });
        document.querySelectorAll("[data-command]").forEach(function (item) {
            item.addEventListener("click", function () {
                command(Number(item.dataset.command));
            });
        });
        // A press outside the open menu only closes it, as on Windows.
        document.addEventListener(
            "mousedown",
            function (event) {
                if (openMenu && !event.target.closest(".menu")) {
                    setMenu(null);
                    event.stopPropagation();
                }
            },
            true
        );

        document.addEventListener("keydown", function (event) {
            if (about.open) return; // the box's own keys: Enter, Escape, Tab
            if (openMenu) {
                if (event.key === "Escape") setMenu(null);
                return;
            }
            for (var i = 0; i < accelerators.length; ++i) {
                var entry = accelerators[i];
                if (event.key === entry.key && event.altKey === entry.alt) {
                    event.preventDefault();
                    command(entry.command);
                    return;
                }
            }
            // With Alt a key is a system key on Windows and latches nothing.
            if (event.target === canvas && !event.altKey && _WebKeyDown(event.keyCode))
                event.preventDefault();
        });

        canvas.addEventListener("mousedown", function (event) {
            if (event.button === 0) {
                var at = place(event);
                _WebLeftButtonDown(at[0], at[1]);
            }
            if (event.button === 2) _WebRightButtonDown();
        });
        canvas.addEventListener("contextmenu", function (event) {
            event.preventDefault();
        });

        // A tap releases a glyph where the finger landed; a finger held still removes the
        // newest. Handled here, the touch makes no scroll, zoom or mouse events.
        canvas.addEventListener(
            "touchstart",
            function (event) {
                event.preventDefault();
                canvas.focus();
                if (openMenu) return setMenu(null);
                if (touch) return; // one finger at a time
                var first = event.changedTouches[0];
                var current = { id: first.identifier, x: first.clientX, y: first.clientY };
                current.at = place(first);
                current.timer = setTimeout(function () {
                    current.held = true;
                    _WebRightButtonDown();
                }, holdTime);
                touch = current;
            },
            { passive: false }
        );
        canvas.addEventListener(
            "touchmove",
            function (event) {
                event.preventDefault();
                var moved = touch && finger(event);
                if (moved && Math.hypot(moved.clientX - touch.x, moved.clientY - touch.y) > slop) {
                    clearTimeout(touch.timer);
                    touch.moved = true;
                }
            },
            { passive: false }
        );
        canvas.addEventListener("touchend", function (event) {
            event.preventDefault();
            if (!touch || !finger(event)) return;
            clearTimeout(touch.timer);
            if (!touch.held && !touch.moved) _WebLeftButtonDown(touch.at[0], touch.at[1]);
            touch = null;
        });
        canvas.addEventListener("touchcancel", function (event) {
            if (!touch || !finger(event)) return;
            clearTimeout(touch.timer);
            touch = null;
        });

        document.getElementById("about-ok").addEventListener("click", function () {
            about.close();
        });
        document.getElementById("about-close").addEventListener("click", function () {
            about.close();
        });
        // Enter is the default button's, wherever the focus is in the box.
        about.addEventListener("keydown", function (event) {
            if (event.key === "Enter") {
                event.preventDefault();
                about.close();
            }
        });
        // Escape closes the box by itself; every way out ends here.
        about.addEventListener("close", function () {
            canvas.focus();
            _WebAboutBoxClosed();
        });

        // A hidden page is a minimised window: shown again, the program makes up its ticks
        // before it paints. A new size is painted at once.
        document.addEventListener("visibilitychange", function () {
            _WebPageVisible(document.hidden ? 0 : 1);
        });
        window.addEventListener("resize", function () {
            _WebPaint();
        });
        // A lost context comes back empty: painted again at once, held world or not, as
        // Windows repaints a window's damage from inside a modal loop.
        canvas.addEventListener("contextrestored", function () {
            _WebPaint();
        });
        _WebPageVisible(document.hidden ? 0 : 1);
    }

    guardStart();
    canvas.focus();
    return program;
})();
