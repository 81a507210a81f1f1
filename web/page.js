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
    var menubar = document.getElementById("menubar");
    var crosshair = document.getElementById("crosshair");
    var pressed = document.getElementById("pressed");
    var glyphCount = document.getElementById("glyph-count");
    var firstTime = document.getElementById("first-time");
    var accelerators = JSON.parse(document.getElementById("accelerators").textContent);
    var titles = [].slice.call(menubar.querySelectorAll("[aria-haspopup]"));
    var mac = /^Mac/.test(navigator.platform);
    var holdTime = 500; // ms fingers rest on the canvas for a long press
    var slop = 10; // CSS px a finger may move and still tap or press
    var crosshairStep = 10; // CSS px an arrow moves the crosshair; 1 with Shift
    var crosshairShown = 4000; // ms the crosshair stays after its last key
    var settleTime = 1000; // ms the number of glyphs stays put before it is announced

    // The keys the page knows, in one table: by what a key means (event.key) or by where
    // it is (event.code), each gives an act; Enter and Space also carry the program's key
    // code, the virtual-key code the window procedure gets on Windows.
    var keys = [
        { act: "enter", keyCode: 13, key: ["Enter"], code: ["Enter", "NumpadEnter"] },
        { act: "space", keyCode: 32, key: [" "], code: ["Space"] },
        { act: "left", key: ["ArrowLeft"], code: ["ArrowLeft"] },
        { act: "right", key: ["ArrowRight"], code: ["ArrowRight"] },
        { act: "up", key: ["ArrowUp"], code: ["ArrowUp"] },
        { act: "down", key: ["ArrowDown"], code: ["ArrowDown"] },
        { act: "first", key: ["Home"], code: ["Home"] },
        { act: "last", key: ["End"], code: ["End"] },
        { act: "escape", key: ["Escape"], code: ["Escape"] },
        { act: "tab", key: ["Tab"], code: ["Tab"] },
        { act: "bar", key: ["F10"], code: ["F10"] },
        { act: "alt", key: ["Alt", "AltGraph"], code: ["AltLeft", "AltRight"] },
        { act: "release", key: ["Insert", "+"], code: ["Insert", "NumpadAdd"] },
        { act: "remove", key: ["Delete", "-"], code: ["Delete", "NumpadSubtract"] },
    ];

    var menuLoop = false; // the focus is in the menu bar: the world stands still
    var current = 0; // the title in the tab order
    var openMenu = -1; // the menu shown, by its title's index
    var altAlone = false; // Alt is down with nothing else pressed since
    var gesture = null; // the fingers on the canvas, from the first down to the last up
    var aim = null; // the crosshair's point on the canvas, in CSS px, once shown
    var aimTimer = 0;
    var settleTimer = 0;
    var announced = 0; // the number of glyphs the page last said

    var program = {
        canvas: canvas,
        wasm: bytes(document.getElementById("program").textContent),
        listen: listen,
        started: false, // true once the program has painted and takes input
        showAboutBox: showAboutBox,
        showEnded: showEnded,
        // The canvas's size in device pixels, for its backing store; null where the
        // browser does not say.
        deviceSize: null,
        // The window colour the program paints its background with, and the text colour
        // of its labels and outlines, 0xRRGGBB.
        windowColour: 0xffffff,
        windowTextColour: 0x000000,
        // Called by the painter when the ratio differs from its last paint's.
        ratioChanged: function () {
            program.deviceSize = null;
            alignCanvas();
        },
    };

    function bytes(base64) {
        var text = atob(base64.trim());
        var data = new Uint8Array(text.length);
        for (var i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
        return data;
    }

    function actOf(event) {
        for (var i = 0; i < keys.length; ++i)
            if (keys[i].key.indexOf(event.key) >= 0 || keys[i].code.indexOf(event.code) >= 0)
                return keys[i];
        return null;
    }

    // Whether a key typed the letter a menu text underlines; by the key's place too, for
    // a Mac's Option and layouts whose Alt gives another character.
    function typed(event, letter) {
        if (!letter) return false;
        if (event.key.toLowerCase() === letter) return true;
        var code = /[a-z]/.test(letter) ? "Key" + letter.toUpperCase() : "Digit" + letter;
        return event.code === code;
    }

    function focusCanvas(byKeyboard) {
        canvas.focus({ focusVisible: !!byKeyboard });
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

    // --- the menus

    function menuOf(title) {
        return document.getElementById(titles[title].getAttribute("aria-controls"));
    }

    function itemsOf(title) {
        return [].slice.call(menuOf(title).querySelectorAll("[role=menuitem]"));
    }

    // The menus' one move: which title is in the tab order, which menu is shown (-1:
    // none) and what takes the focus (an item's index, -1 for the title, "menu" for the
    // menu itself, as a click leaves it). Entering the menu bar holds the world as the
    // Windows menu loop does; every state a screen reader reads is set here.
    function showMenus(title, open, focus) {
        if (!menuLoop) {
            menuLoop = true;
            _WebMenuOpen(1);
        }
        current = title;
        openMenu = open;
        titles.forEach(function (each, i) {
            each.tabIndex = i === title ? 0 : -1;
            each.setAttribute("aria-expanded", i === open ? "true" : "false");
        });
        if (open >= 0) menuOf(open).hidden = false;
        // The focus moves before a menu is hidden, so that it never leaves the bar.
        var target = titles[title];
        if (open >= 0 && focus === "menu") target = menuOf(open);
        else if (open >= 0 && focus >= 0) target = itemsOf(open)[focus];
        target.focus({ focusVisible: focus !== "menu" });
        titles.forEach(function (each, i) {
            if (i !== open) menuOf(i).hidden = true;
        });
    }

    // Out of the menu bar, its menus closed; the world goes on.
    function leaveMenus(focus, byKeyboard) {
        if (!menuLoop) return;
        menuLoop = false;
        openMenu = -1;
        titles.forEach(function (each, i) {
            each.setAttribute("aria-expanded", "false");
            menuOf(i).hidden = true;
        });
        if (focus) focusCanvas(byKeyboard);
        _WebMenuOpen(0);
        settleCount();
    }

    // A menu item or an accelerator.
    function command(id, byKeyboard) {
        leaveMenus(true, byKeyboard);
        _WebCommand(id);
    }

    function wrap(index, count) {
        return (index + count) % count;
    }

    // Keys while the focus is in the menu bar, as the Windows menu loop takes them.
    function menuKey(event, act) {
        var items = openMenu >= 0 ? itemsOf(openMenu) : [];
        var at = items.indexOf(document.activeElement);
        var name = act ? act.act : null;
        var letters = openMenu >= 0 ? items : titles;
        var lettered = letters.filter(function (each) {
            return typed(event, each.dataset.mnemonic);
        })[0];
        if (name === "tab") return false; // the focus leaves, which closes the menus
        if (name === "escape") {
            if (openMenu >= 0) showMenus(current, -1, -1);
            else leaveMenus(true, true);
        } else if (name === "bar" || (name === "alt" && !event.repeat)) {
            if (name === "bar") leaveMenus(true, true);
            // Alt leaves when it comes up alone, as it came in.
        } else if (openMenu < 0 && (name === "left" || name === "right")) {
            showMenus(wrap(current + (name === "left" ? -1 : 1), titles.length), -1, -1);
        } else if (openMenu < 0 && (name === "first" || name === "last")) {
            showMenus(name === "first" ? 0 : titles.length - 1, -1, -1);
        } else if (openMenu < 0 && (name === "down" || name === "enter" || name === "space")) {
            showMenus(current, current, 0);
        } else if (openMenu < 0 && name === "up") {
            showMenus(current, current, itemsOf(current).length - 1);
        } else if (openMenu < 0 && lettered) {
            var title = titles.indexOf(lettered);
            showMenus(title, title, 0);
        } else if (name === "left" || name === "right") {
            var next = wrap(openMenu + (name === "left" ? -1 : 1), titles.length);
            showMenus(next, next, 0);
        } else if (name === "down" || name === "up") {
            var step = name === "down" ? 1 : -1;
            var from = at < 0 ? (step > 0 ? -1 : 0) : at;
            showMenus(current, openMenu, wrap(from + step, items.length));
        } else if (name === "first" || name === "last") {
            showMenus(current, openMenu, name === "first" ? 0 : items.length - 1);
        } else if (name === "enter" || name === "space") {
            if (at >= 0) command(Number(items[at].dataset.command), true);
        } else if (lettered) {
            command(Number(lettered.dataset.command), true);
        }
        return true;
    }

    // --- the About box: open and close each set and release the world's hold in the one
    // function, so that no key after a close finds the world still held.

    // Over the canvas's top-left corner where the box fits there; moved up and left, as
    // far as it must, where a small window would cut it off.
    function showAboutBox() {
        var box = canvas.getBoundingClientRect();
        var page = document.documentElement;
        about.style.left = box.left + "px";
        about.style.top = box.top + "px";
        about.showModal();
        var size = about.getBoundingClientRect();
        about.style.left = Math.max(0, Math.min(box.left, page.clientWidth - size.width)) + "px";
        about.style.top = Math.max(0, Math.min(box.top, page.clientHeight - size.height)) + "px";
        document.getElementById("about-ok").focus();
    }

    // In place of the window, one line: the program has ended, or cannot start.
    function showOnly(id) {
        document.getElementById("menubar").hidden = true;
        canvas.hidden = true;
        document.getElementById(id).hidden = false;
    }

    // The page carries the wasm deflated (tools/make_page.py): a third smaller, which
    // keeps the one file small. Inflated by the browser's own stream, with no script of
    // ours in between.
    function inflate(deflated) {
        var stream = new Blob([deflated]).stream().pipeThrough(new DecompressionStream("deflate"));
        return new Response(stream).arrayBuffer();
    }

    // Emscripten's runtime, after this script, starts the program with one call of
    // WebAssembly.instantiate and has no way out should it fail: without WebAssembly,
    // or in a browser that refuses to compile it under the page's policy. That call is
    // taken here, to inflate the program first and to say in the page when it cannot
    // start, instead of leaving a dead menu bar.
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
            return Promise.resolve(binary)
                .then(inflate)
                .then(function (wasm) {
                    return instantiate.call(engine, wasm, imports);
                })
                .catch(function () {
                    showOnly("cannot-start");
                    return new Promise(function () {}); // the runtime's start never comes
                });
        };
    }

    function closeAboutBox(byKeyboard) {
        if (!about.open) return;
        about.close();
        focusCanvas(byKeyboard);
        _WebAboutBoxClosed();
        settleCount();
    }

    // OK is the box's one tab stop, and the default button: Enter, wherever the focus
    // is in the box, is OK; Escape is cancel.
    function aboutKey(event, act) {
        var name = act ? act.act : null;
        if (name === "enter" || name === "escape") closeAboutBox(true);
        else if (name === "tab") document.getElementById("about-ok").focus();
        else return false;
        return true;
    }

    function showEnded() {
        leaveMenus(false);
        menubar.hidden = true;
        canvas.hidden = true;
        firstTime.hidden = true;
        showCrosshair(false);
        var ended = document.getElementById("ended");
        ended.hidden = false;
        ended.focus();
    }

    // --- the canvas's keys: the accelerators, a menu by its letter, the crosshair, and
    // Enter and Space for the program.

    function accelerator(event) {
        if (event.ctrlKey || event.metaKey) return null;
        for (var i = 0; i < accelerators.length; ++i) {
            var entry = accelerators[i];
            if (event.altKey !== entry.alt) continue;
            if (event.key === entry.key) return entry;
            if (entry.code && event.code === entry.code && event.shiftKey === entry.shift)
                return entry;
        }
        return null;
    }

    function showCrosshair(on) {
        clearTimeout(aimTimer);
        crosshair.hidden = !on;
        if (!on) return;
        var box = canvas.getBoundingClientRect();
        aim[0] = Math.max(0, Math.min(aim[0], canvas.clientWidth - 1));
        aim[1] = Math.max(0, Math.min(aim[1], canvas.clientHeight - 1));
        crosshair.style.left = box.left + aim[0] + "px";
        crosshair.style.top = box.top + aim[1] + "px";
        aimTimer = setTimeout(function () {
            crosshair.hidden = true;
        }, crosshairShown);
    }

    function moveCrosshair(dx, dy) {
        if (!aim) aim = [canvas.clientWidth >> 1, canvas.clientHeight >> 1];
        else if (!crosshair.hidden) {
            aim[0] += dx;
            aim[1] += dy;
        }
        showCrosshair(true);
    }

    function canvasKey(event, act) {
        var name = act ? act.act : null;
        var plainKey = !event.altKey;
        var entry = accelerator(event);
        if (entry) {
            command(entry.command, true);
            return true;
        }
        if (name === "bar" && !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
            showMenus(0, -1, -1);
            return true;
        }
        if (event.altKey && !event.ctrlKey && !event.metaKey) {
            for (var i = 0; i < titles.length; ++i) {
                if (typed(event, titles[i].dataset.mnemonic)) {
                    showMenus(i, i, 0);
                    return true;
                }
            }
        }
        // With Alt a key is a system key on Windows and latches nothing. Insert and
        // Delete with Shift are the system's paste and cut; "+" and "-" are the typed
        // characters, whatever Shift it took to type them.
        if (event.target !== canvas || !act || !plainKey) return false;
        if (event.shiftKey && (event.key === "Insert" || event.key === "Delete")) return false;
        if (act.keyCode) return _WebKeyDown(act.keyCode) !== 0;
        var step = event.shiftKey ? 1 : crosshairStep;
        var moves = { left: [-step, 0], right: [step, 0], up: [0, -step], down: [0, step] };
        if (moves[name]) {
            moveCrosshair(moves[name][0], moves[name][1]);
        } else if (name === "release") {
            if (!aim || crosshair.hidden) moveCrosshair(0, 0);
            releaseAt(aim[0], aim[1]);
            showCrosshair(true);
        } else if (name === "remove") {
            removeNewest();
        } else {
            return false;
        }
        return true;
    }

    // A key with Ctrl or Meta (Cmd) is the browser's and the system's: zoom, reload,
    // find, close, copy. AltGr, which some systems report as Ctrl with Alt, types.
    function browserKey(event) {
        return (event.ctrlKey || event.metaKey) && !event.getModifierState("AltGraph");
    }

    function onKeyDown(event) {
        var act = actOf(event);
        if (!act || act.act !== "alt") altAlone = false;
        else if (!event.repeat) altAlone = !event.ctrlKey && !event.metaKey && !event.shiftKey;
        var handled;
        if (!program.started || canvas.hidden || browserKey(event)) handled = false;
        else if (about.open) handled = aboutKey(event, act);
        else if (menuLoop) handled = menuKey(event, act);
        else handled = canvasKey(event, act);
        if (handled) event.preventDefault();
    }

    // Alt pressed and let go alone takes the menu bar, or leaves it.
    function onKeyUp(event) {
        var act = actOf(event);
        if (!act || act.act !== "alt") return;
        var alone = altAlone;
        altAlone = false;
        if (!alone || !program.started || canvas.hidden || about.open) return;
        event.preventDefault();
        if (menuLoop) leaveMenus(true, true);
        else showMenus(0, -1, -1);
    }

    // --- input that reaches the world, and what a screen reader is told of it

    // The first release is the visitor's beginning: the line on how to begin goes.
    function releaseAt(x, y) {
        firstTime.hidden = true;
        _WebLeftButtonDown(x, y);
        settleCount();
    }

    function removeNewest() {
        _WebRightButtonDown();
        settleCount();
    }

    function latch(keyCode) {
        _WebKeyDown(keyCode);
    }

    // The number of glyphs, said once it has stayed put a while after a change: a
    // release or removal shows at the next tick, which a held world puts off.
    function settleCount() {
        clearTimeout(settleTimer);
        var seen = _WebGlyphCount();
        settleTimer = setTimeout(function check() {
            var now = _WebGlyphCount();
            if (now !== seen) {
                seen = now;
                settleTimer = setTimeout(check, settleTime);
            } else if (now !== announced) {
                announced = now;
                glyphCount.textContent = now === 1 ? "1 glyph" : now + " glyphs";
            }
        }, settleTime);
    }

    // --- touch: one finger taps to release and rests to remove; two tap to reverse and
    // rest to scatter. A finger that moves, or a third, makes the touch nothing.

    function fingers(event, each) {
        for (var i = 0; i < event.changedTouches.length; ++i) each(event.changedTouches[i]);
    }

    function showPressed(at) {
        pressed.style.left = at.clientX + "px";
        pressed.style.top = at.clientY + "px";
        pressed.hidden = false;
        if (navigator.vibrate) navigator.vibrate(30);
    }

    function touchStart(event) {
        // A touch the browser already gives to scrolling cannot be cancelled (a tap the
        // browser moved onto the canvas from beside it): asking would only be refused.
        if (event.cancelable) event.preventDefault();
        focusCanvas(false);
        if (menuLoop) {
            leaveMenus(false);
            if (!gesture) gesture = { down: {}, count: 0, most: 0, spoilt: true };
        }
        if (!gesture) gesture = { down: {}, count: 0, most: 0, spoilt: false };
        var first = null;
        fingers(event, function (touch) {
            gesture.down[touch.identifier] = { x: touch.clientX, y: touch.clientY };
            gesture.count += 1;
            first = first || touch;
        });
        gesture.most = Math.max(gesture.most, gesture.count);
        clearTimeout(gesture.timer);
        if (gesture.spoilt || gesture.taken) return;
        if (gesture.most > 2) {
            gesture.spoilt = true;
            return;
        }
        if (gesture.most === 1) gesture.at = place(first);
        var current = gesture;
        var where = first;
        gesture.timer = setTimeout(function () {
            current.taken = true;
            if (current.most === 1) removeNewest();
            else latch(13);
            showPressed(where);
        }, holdTime);
    }

    function touchMove(event) {
        event.preventDefault();
        if (!gesture) return;
        fingers(event, function (touch) {
            var down = gesture.down[touch.identifier];
            if (down && Math.hypot(touch.clientX - down.x, touch.clientY - down.y) > slop) {
                gesture.spoilt = true;
                clearTimeout(gesture.timer);
            }
        });
    }

    function touchEnd(event) {
        if (event.cancelable) event.preventDefault();
        if (!gesture) return;
        if (event.type === "touchcancel") gesture.spoilt = true;
        fingers(event, function (touch) {
            if (gesture.down[touch.identifier]) {
                delete gesture.down[touch.identifier];
                gesture.count -= 1;
            }
        });
        clearTimeout(gesture.timer);
        if (gesture.count > 0) {
            // Two fingers of a tap come up one after the other, but not long apart.
            gesture.lifted = gesture.lifted || Date.now();
            return;
        }
        if (gesture.lifted && Date.now() - gesture.lifted > holdTime) gesture.spoilt = true;
        if (!gesture.spoilt && !gesture.taken) {
            if (gesture.most === 1) releaseAt(gesture.at[0], gesture.at[1]);
            else latch(32);
        }
        gesture = null;
        pressed.hidden = true;
    }

    // --- the backing store in device pixels, and the system's window and text colours

    // The canvas's top edge on a device pixel: one that falls between two is drawn by the
    // browser as a resampled, blurred copy of the backing store, whatever its size. The
    // menu bar grows to the first height from its own that is a whole number of device
    // pixels and that layout holds exactly (in 64ths of a CSS pixel): 20 px for 18 at a
    // ratio of 1.25, its own at 1.5, 2 and 3.
    function alignCanvas() {
        var ratio = window.devicePixelRatio || 1;
        menubar.style.minHeight = "";
        var natural = menubar.getBoundingClientRect().height;
        if (!natural) return;
        for (var pixels = Math.ceil(natural * ratio - 0.001); pixels < natural * ratio + 64; ++pixels) {
            var height = pixels / ratio;
            if (Math.abs(height * 64 - Math.round(height * 64)) < 0.001) {
                if (height > natural) menubar.style.minHeight = height + "px";
                return;
            }
        }
    }

    function watchDevicePixels() {
        var paint = function () {
            if (program.started) _WebPaint();
        };
        if (window.ResizeObserver) {
            var observer = new ResizeObserver(function (entries) {
                var entry = entries[entries.length - 1];
                var box = entry.devicePixelContentBoxSize;
                var size = box ? [box[0].inlineSize, box[0].blockSize] : null;
                // The device pixels lie within a pixel of the CSS size times the ratio;
                // an emulated ratio (a browser's device mode) may give CSS pixels instead.
                var ratio = window.devicePixelRatio;
                var css = entry.contentRect;
                if (size && (Math.abs(size[0] - css.width * ratio) >= 1.5 ||
                             Math.abs(size[1] - css.height * ratio) >= 1.5))
                    size = null;
                program.deviceSize = size;
                paint();
            });
            try {
                observer.observe(canvas, { box: "device-pixel-content-box" });
            } catch (error) {
                observer.observe(canvas);
            }
        }
        // A new ratio without a new size (a zoom, another screen), where the observer
        // does not see it, painted at once; the painter itself notices a new ratio at
        // its next paint where the browser says nothing (the size the observer gave was
        // at the old ratio, and it gives the new one only where it sees the change).
        (function watchRatio() {
            var query = matchMedia("(resolution: " + window.devicePixelRatio + "dppx)");
            query.addEventListener("change", function once() {
                query.removeEventListener("change", once);
                watchRatio();
                paint();
            });
        })();
    }

    // Both of a pair, or neither: a theme's text colour is readable on its own window
    // colour only.
    function watchWindowColour() {
        var forced = matchMedia("(forced-colors: active)");
        var colourOf = function (id, otherwise) {
            if (!forced.matches) return otherwise;
            var rgb = getComputedStyle(document.getElementById(id)).color.match(/\d+/g);
            return rgb ? (rgb[0] << 16) | (rgb[1] << 8) | Number(rgb[2]) : otherwise;
        };
        var take = function () {
            var colour = colourOf("window-colour", 0xffffff);
            var text = colourOf("window-text-colour", 0x000000);
            if (colour === program.windowColour && text === program.windowTextColour) return;
            program.windowColour = colour;
            program.windowTextColour = text;
            if (program.started) _WebPaint();
        };
        forced.addEventListener("change", take);
        take();
    }

    function listen() {
        program.started = true;
        firstTime.hidden = false;
        titles.forEach(function (title, i) {
            title.addEventListener("click", function () {
                if (openMenu === i) leaveMenus(true, false);
                else showMenus(i, i, "menu");
            });
            title.addEventListener("mouseenter", function () {
                if (openMenu >= 0 && openMenu !== i) showMenus(i, i, "menu");
            });
        });
        document.querySelectorAll("[data-command]").forEach(function (item) {
            item.addEventListener("click", function () {
                command(Number(item.dataset.command), false);
            });
        });
        // Focus leaving the menus closes them, as a click elsewhere does on Windows.
        menubar.addEventListener("focusout", function (event) {
            if (!menubar.contains(event.relatedTarget)) leaveMenus(false);
        });
        // A press outside the open menu only closes it, as on Windows.
        document.addEventListener(
            "mousedown",
            function (event) {
                altAlone = false;
                // A press on the bar's empty area leaves the focus where it was. (Heard
                // here, not on the bar, so that a touch beside the canvas is not drawn to
                // the bar as to something that takes presses.)
                if (event.target === menubar) event.preventDefault();
                if (menuLoop && !event.target.closest(".menu")) {
                    leaveMenus(true, false);
                    event.stopPropagation();
                    event.preventDefault();
                }
            },
            true
        );
        document.addEventListener("keydown", onKeyDown);
        document.addEventListener("keyup", onKeyUp);

        canvas.addEventListener("mousedown", function (event) {
            // What a browser makes up after a touch is no click; the touch was.
            if (event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents) return;
            showCrosshair(false);
            // A Mac's right click is Ctrl with the button.
            if (event.button === 2 || (event.button === 0 && mac && event.ctrlKey)) {
                removeNewest();
            } else if (event.button === 0) {
                var at = place(event);
                releaseAt(at[0], at[1]);
            }
        });
        canvas.addEventListener("contextmenu", function (event) {
            event.preventDefault();
        });
        canvas.addEventListener("blur", function () {
            showCrosshair(false);
        });

        canvas.addEventListener("touchstart", touchStart, { passive: false });
        canvas.addEventListener("touchmove", touchMove, { passive: false });
        canvas.addEventListener("touchend", touchEnd);
        canvas.addEventListener("touchcancel", touchEnd);

        document.getElementById("about-ok").addEventListener("click", function (event) {
            closeAboutBox(event.detail === 0);
        });
        document.getElementById("about-close").addEventListener("click", function () {
            closeAboutBox(false);
        });
        // Escape, or the browser's own way of closing a dialog: the same close.
        about.addEventListener("cancel", function (event) {
            event.preventDefault();
            closeAboutBox(true);
        });

        // A hidden page is a minimised window: shown again, the program makes up its ticks
        // before it paints. A new size is painted at once.
        // The page's own timers stop too (the count said later, the crosshair gone).
        document.addEventListener("visibilitychange", function () {
            _WebPageVisible(document.hidden ? 0 : 1);
            if (document.hidden) {
                clearTimeout(settleTimer);
                showCrosshair(false);
            } else {
                settleCount();
            }
        });
        window.addEventListener("resize", function () {
            _WebPaint();
        });
        // A lost context comes back empty: painted again at once, held world or not, as
        // Windows repaints a window's damage from inside a modal loop.
        canvas.addEventListener("contextrestored", function () {
            _WebPaint();
        });
        watchDevicePixels();
        watchWindowColour();
        _WebPageVisible(document.hidden ? 0 : 1);
    }

    guardStart();
    alignCanvas();
    focusCanvas(false);
    return program;
})();
