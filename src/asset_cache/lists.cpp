// The fixed lists of files the asset cache takes over, in copy order.
#include "asset_cache.hpp"

namespace vornakel::retail {

// A const at namespace scope has internal linkage unless an extern declaration comes first, so the
// lists here depend on asset_cache.hpp being included above them; without it the stages in other
// files would not link. The length is part of the type and must change together with the entries:
// one entry too many does not compile, while one too few compiles and leaves an empty path at the
// end. The entries are not sorted, and folders recur in separate runs, so look a path up by a full
// scan.
const std::array<std::string_view, 84> UNIT_SPRITES = {
    "veveda/marine.grp", "veveda/ghost.grp", "veveda/vulture.grp", "veveda/goliath.grp",
    "veveda/tank.grp", "veveda/fab.grp", "veveda/wessel.grp", "veveda/dropship.grp",
    "veveda/dreadnt.grp", "veveda/spider.grp", "veveda/torcher.grp", "veveda/medic.grp",
    "vare/skitter.grp", "vare/spitter.grp", "vare/behemoth.grp", "vare/spawnling.grp",
    "vare/drone.grp", "vare/overlord.grp", "vare/mutalid.grp", "vare/guardian.grp",
    "vare/queen.grp", "vare/defiler.grp", "vare/cocoon.grp", "vare/egg.grp", "vare/lurkegg.grp",
    "unit/thingy/tileset/install/crdoor1.grp", "unit/thingy/tileset/install/didoor1.grp",
    "vare/larva.grp", "vare/lurker.grp", "vedadod/corsair.grp", "vedadod/dadept.grp",
    "vedadod/davatr.grp", "vedadod/probe.grp", "vedadod/vanguard.grp", "vedadod/strider.grp",
    "vedadod/adept.grp", "vedadod/avatar.grp", "vedadod/shuttle.grp", "vedadod/scout.grp",
    "vedadod/arbiter.grp", "vedadod/carrier.grp", "vedadod/intercep.grp", "vedadod/trilob.grp",
    "vedadod/witness.grp", "veveda/depot.grp", "veveda/refinery.grp", "veveda/tbarrack.grp",
    "veveda/academy.grp", "veveda/factory.grp", "veveda/starport.grp", "veveda/missile.grp",
    "veveda/pillbox.grp", "veveda/comsat.grp", "veveda/nukesilo.grp", "veveda/control.grp",
    "veveda/drydocks.grp", "veveda/physics.grp", "veveda/machines.grp", "neutral/starbase.grp",
    "vedadod/nexus.grp", "vedadod/gateway.grp", "vedadod/robotic.grp", "vedadod/stargate.grp",
    "vedadod/pylon.grp", "vedadod/assim.grp", "vedadod/forge.grp", "vedadod/gencore.grp",
    "vedadod/citadel.grp", "vedadod/archives.grp", "vedadod/photon.grp", "vedadod/sbattery.grp",
    "vare/hatchery.grp", "vare/lair.grp", "vare/hive.grp", "vare/extract.grp", "vare/spire.grp",
    "vare/nest.grp", "vare/wormwaypit.grp", "vare/scolony.grp", "vare/fcolony.grp",
    "neutral/min01.grp", "neutral/min02.grp", "neutral/min03.grp", "neutral/geyser.grp",
};

// copy_fonts keeps each path as the cache name, so the same face can stand here in several formats
// without a clash: "eurostile-reg" comes as .otf, .woff and .ttf. An entry the storage lacks
// leaves no record in the report, so a misspelt path here goes unnoticed.
const std::array<std::string_view, 7> FONT_PATHS = {
    "webui/dist/lib/fonts/eurostileext-reg.otf", "webui/dist/lib/fonts/eurostile-reg.otf",
    "webui/dist/lib/fonts/eurostile-reg.woff", "font/eurostileext-reg.ttf",
    "font/eurostile-reg.ttf", "font/tarrowin-regular.ttf", "font/tw.ttf",
};

// copy_tables flattens these into "tables/" by file name alone, so the part after the last slash
// must be unique in the list: a second "units.dat" from another folder would share the target of
// the first. The names "sfxdata.tbl" and "sfxdata.dat" are taken as well, since copy_voices writes
// them to the same folder.
const std::array<std::string_view, 12> TABLE_PATHS = {
    "arr/units.dat", "arr/weapons.dat", "arr/flingy.dat", "arr/orders.dat", "arr/techdata.dat",
    "arr/upgrades.dat", "arr/sprites.dat", "arr/images.dat", "rez/stat_txt.tbl",
    "scripts/iscript.bin", "scripts/aiscript.bin", "scripts/dvscript.bin",
};

// Paths below "pimbrook/", which copy_console_art puts in front for both source and target. That
// prefix keeps them apart from the files of the same name that WIREFRAMES_AND_ICONS and MENU_ART
// take from the storage root. Five names stand here, each as .grp and as .dds.grp.
const std::array<std::string_view, 10> PIMBROOK_FILES = {
    "unit/cmdicons/cmdicons.grp", "unit/cmdicons/cmdicons.dds.grp", "unit/wirefram/wirefram.grp",
    "unit/wirefram/wirefram.dds.grp", "unit/wirefram/grpwire.grp", "unit/wirefram/grpwire.dds.grp",
    "unit/wirefram/tranwire.grp", "unit/wirefram/tranwire.dds.grp", "game/icons.grp",
    "game/icons.dds.grp",
};

const std::array<std::string_view, 148> MENU_ART = {
    "glue/mainmenu/single.webm", "glue/mainmenu/singleon.webm", "glue/mainmenu/multi.webm",
    "glue/mainmenu/multion.webm", "glue/mainmenu/exit.webm", "glue/mainmenu/exiton.webm",
    "glue/mainmenu/editor.webm", "glue/mainmenu/editoron.webm", "glue/mainmenu/titleframe_bg.dds",
    "glue/mainmenu/titleframe_overlay.dds", "glue/mainmenu/pintro.dds",
    "glue/mainmenu/pcredit.dds", "glue/mainmenu/etail.dds", "glue/mainmenu/lock.dds",
    "glue/title/title.dds", "glue/palmm/retail_ex.dds", "glue/palnl/backgnd.dds",
    "glue/palmm/backgnd.dds", "game/icons.dds.grp", "unit/cmdicons/cmdicons.dds.grp",
    "unit/wirefram/wirefram.dds.grp", "glue/campaign/pbotl.dds", "glue/campaign/pbotr.dds",
    "glue/campaign/ptopl.dds", "glue/campaign/ptopr.dds", "glue/campaign/phist.dds",
    "glue/palcs/pdpopup.dds", "glue/palcs/backgndl.dds", "glue/palcs/backgndr.dds",
    "glue/create/plistmap.dds", "glue/create/plistmap2.dds", "glue/create/plistmaptall.dds",
    "glue/create/pslots.dds", "glue/create/pinfo.dds", "glue/create/twobtnholder.dds",
    "glue/chatroom/pchat.dds", "glue/farlanx/toonregistry/backgnd.dds",
    "glue/farlanx/toonregistry/popopup.dds", "glue/login/plist.dds", "glue/load/plist.dds",
    "glue/palnl/pok.dds", "glue/palnl/pcancel.dds", "glue/farlanx/credits_a.dds",
    "glue/farlanx/backgnd.dds", "glue/palrt/backgnd.dds", "glue/palrt/pcancel.dds",
    "glue/readyt/p1terr.dds", "glue/readyt/p2terr.dds", "glue/readyt/p3terr.dds",
    "glue/readyt/p4terr.dds", "glue/readyt/objvevd.dds", "glue/readyt/butvevd.dds",
    "glue/readyt/tutbtn.dds", "glue/readyt/tframe1.dds", "glue/readyt/tframe2.dds",
    "glue/readyt/tframe3.dds", "glue/readyt/tframe4.dds", "glue/readyt/tframeh1.dds",
    "glue/readyt/tframeh2.dds", "glue/readyt/tframeh3.dds", "glue/readyt/tframeh4.dds",
    "glue/readyt/start.webm", "glue/readyt/proj.webm", "glue/readyt/proloop.webm",
    "glue/palrz/backgnd.dds", "glue/palrz/pcancel.dds", "glue/readyz/butvare.dds",
    "glue/readyz/objvare.dds", "glue/readyz/p1vare.dds", "glue/readyz/p2vare.dds",
    "glue/readyz/p3vare.dds", "glue/readyz/p4vare.dds", "glue/readyz/z_cancel.dds",
    "glue/readyz/z_ok.dds", "glue/readyz/tutbtn.dds", "glue/readyz/zframe1.dds",
    "glue/readyz/zframe2.dds", "glue/readyz/zframe3.dds", "glue/readyz/zframe4.dds",
    "glue/readyz/zframeh1.dds", "glue/readyz/zframeh2.dds", "glue/readyz/zframeh3.dds",
    "glue/readyz/zframeh4.dds", "glue/readyz/start.webm", "glue/readyz/starton.webm",
    "glue/readyz/drip.webm", "glue/palrp/backgnd.dds", "glue/palrp/pcancel.dds",
    "glue/readyp/butvdod.dds", "glue/readyp/objvdod.dds", "glue/readyp/p1prot.dds",
    "glue/readyp/p2prot.dds", "glue/readyp/p3prot.dds", "glue/readyp/p4prot.dds",
    "glue/readyp/p_cancel.dds", "glue/readyp/p_ok.dds", "glue/readyp/tutbtn.dds",
    "glue/readyp/pframe1.dds", "glue/readyp/pframe2.dds", "glue/readyp/pframe3.dds",
    "glue/readyp/pframe4.dds", "glue/readyp/pframeh1.dds", "glue/readyp/pframeh2.dds",
    "glue/readyp/pframeh3.dds", "glue/readyp/pframeh4.dds", "glue/readyp/ring.webm",
    "glue/scoretv/iscore.dds.grp", "glue/scoretd/iscore.dds.grp", "glue/scorezv/iscore.dds.grp",
    "glue/scorezd/iscore.dds.grp", "glue/scorepv/iscore.dds.grp", "glue/scorepd/iscore.dds.grp",
    "glue/paltv/backgnd.dds", "glue/paltd/backgnd.dds", "glue/palzv/backgnd.dds",
    "glue/palzd/backgnd.dds", "glue/palpv/backgnd.dds", "glue/palpd/backgnd.dds",
    "glue/scoretd/pmain.dds", "glue/scoretd/pinset.dds", "glue/scoretd/scorebox.dds",
    "glue/scoretd/untab.dds", "glue/scoretd/iscore.grp", "glue/scoretv/pmain.dds",
    "glue/scoretv/pinset.dds", "glue/scoretv/scorebox.dds", "glue/scoretv/untab.dds",
    "glue/scoretv/iscore.grp", "glue/scorepd/pmain.dds", "glue/scorepd/pinset.dds",
    "glue/scorepd/scorebox.dds", "glue/scorepd/untab.dds", "glue/scorepd/iscore.grp",
    "glue/scorepv/pmain.dds", "glue/scorepv/pinset.dds", "glue/scorepv/scorebox.dds",
    "glue/scorepv/untab.dds", "glue/scorepv/iscore.grp", "glue/scorezd/pmain.dds",
    "glue/scorezd/pinset.dds", "glue/scorezd/scorebox.dds", "glue/scorezd/untab.dds",
    "glue/scorezd/iscore.grp", "glue/scorezv/pmain.dds", "glue/scorezv/pinset.dds",
    "glue/scorezv/scorebox.dds", "glue/scorezv/untab.dds", "glue/scorezv/iscore.grp",
};

// Bare names: copy_layouts adds the "rez/" folder and the ".ui.json" ending, so "minimap" is read
// as "rez/minimap.ui.json" before localisation. An entry that already carried the ending would get
// it twice. The help and tips texts end differently and are therefore not listed here but named in
// the stage itself.
const std::array<std::string_view, 46> DIALOG_LAYOUTS = {
    "minimap", "objctdlg", "tips_dlg", "statdata", "statres", "statport", "stat_f10",
    "statbtndefault", "statbtnn", "statbtnp", "statbtnt", "statbtnz", "statlb", "glumain",
    "gluscore", "gamemenu", "msnstats", "msnstat2", "msnstat4", "msnstat6", "glucmpgn",
    "gluexpcmpgn", "glugamemode", "glulogin", "gluload", "glucreat", "glugamelobby",
    "gluoptionspopup", "gluhotkeys", "glucollectionspopup", "credits", "creditsscreen", "lmission",
    "wmission", "abrtmenu", "quit", "quit2mnu", "restart", "helpmenu", "help", "savegame",
    "loadgame", "titledlg", "glurdyt", "glurdyz", "glurdyp",
};

// Bare names again, expanded to "music/<name>.ogg". Three sets of seven (a ready room, four
// numbered tracks, a victory and a defeat) make 21, and "title" and "vareanthem" bring the total
// to 23.
const std::array<std::string_view, 23> MUSIC_TRACKS = {
    "title", "trdyroom", "veveda1", "veveda2", "veveda3", "veveda4", "tvict", "tdefeat",
    "zrdyroom", "vare1", "vare2", "vare3", "vare4", "zvict", "zdefeat", "prdyroom", "vedadod1",
    "vedadod2", "vedadod3", "vedadod4", "pvict", "pdefeat", "vareanthem",
};

// Each entry pairs a sound name with two path slots; the second is left empty except for
// "ui_click", so code that walks the slots has to expect an empty path. The sound name does not
// follow from the file name: "defeat" takes scorefillend.wav from the "glue" folder, while
// "victory" takes youwin.wav from "misc". The doubled outer braces are for std::array, whose inner
// C array needs its own pair when the elements are braced lists.
const std::array<InterfaceSound, 13> INTERFACE_SOUNDS = {{
    {"ui_click", {"sound/glue/mousedown2.wav", "setupdat/audio/mousedown.wav"}},
    {"ui_move", {"sound/glue/mouseover.wav", {}}},
    {"ui_swish", {"sound/glue/swishin.wav", {}}},
    {"ui_swish_out", {"sound/glue/swishout.wav", {}}},
    {"rescue_veveda", {"sound/misc/trescue.wav", {}}},
    {"rescue_vare", {"sound/misc/zrescue.wav", {}}},
    {"rescue_vedadod", {"sound/misc/prescue.wav", {}}},
    {"transmission", {"sound/misc/transmission.wav", {}}},
    {"veveda_yes", {"sound/veveda/marine/tmayes00.wav", {}}},
    {"vare_yes", {"sound/vare/drone/zdryes01.wav", {}}},
    {"vedadod_yes", {"sound/vedadod/probe/ppryes03.wav", {}}},
    {"victory", {"sound/misc/youwin.wav", {}}},
    {"defeat", {"sound/glue/scorefillend.wav", {}}},
}};

// These are folder names under "game/consoles/". copy_console_art crosses them with
// RACE_CONSOLE_FILES, which gives 3 * 12 = 36 paths such as "game/consoles/vare/dlg.grp". Adding a
// folder here therefore asks for all twelve files in it.
const std::array<std::string_view, 3> RACE_CONSOLES = {"veveda", "vare", "vedadod"};
// A name added here is requested once for each race folder, and each folder without it adds its
// own entry to `missing`.
const std::array<std::string_view, 12> RACE_CONSOLE_FILES = {
    "console_center.dds", "console_left.dds", "console_right.dds", "console_time.dds",
    "console_apm.dds",    "conover.dds",      "cmdbtns.grp",       "cmdbtns.dds.grp",
    "dlg.grp",            "dlg.dds.grp",      "pbrempt.dds",       "pbrfull.dds"};
// Kept apart from RACE_CONSOLES because these folders are crossed with a shorter file list: 2 * 10
// = 20 paths.
const std::array<std::string_view, 2> SKIN_CONSOLES = {"krc_silver", "krc_gold"};
// The race list without "cmdbtns.grp" and "dlg.grp": for the skins only the .dds.grp forms are
// requested. A file meant for both kinds of console has to be added to both lists.
const std::array<std::string_view, 10> SKIN_CONSOLE_FILES = {
    "console_center.dds", "console_left.dds", "console_right.dds", "console_time.dds",
    "console_apm.dds",    "conover.dds",      "cmdbtns.dds.grp",   "dlg.dds.grp",
    "pbrempt.dds",        "pbrfull.dds"};
// Only the plain .grp forms, taken from the storage root and counted as console files.
const std::array<std::string_view, 4> WIREFRAMES_AND_ICONS = {
    "unit/wirefram/wirefram.grp", "unit/wirefram/grpwire.grp", "unit/wirefram/tranwire.grp",
    "unit/cmdicons/cmdicons.grp"};

}  // namespace vornakel::retail
