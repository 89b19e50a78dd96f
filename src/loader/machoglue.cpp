// machoglue.cpp: handing the interface's function tables to the outside API
// framework "KivAPI.framework". For each interface function the framework
// may offer an entry "fset_" + the function's name; that entry receives the
// application's function of that name. The framework is looked for among the
// application's private frameworks, then in the system-wide folder.
//
// The table itself (names and groups) is written at build time from the
// export list; the addresses are the names looked up in the application's
// own image, so the table follows the exports as they grow. The functions
// handed over without being exported are written with it, each with its
// address once it exists.

#include "loader/machoglue_internal.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

const char* const kFrameworkName = "KivAPI.framework";
// The system-wide frameworks folder keeps its macOS path: a framework
// installed there by hand is found the way the text of the interface says.
const char* const kSystemFrameworks = "/Library/Frameworks";

// Main thread only: set by machoglue_init, released by machoglue_close.
t_cfbundle* s_machoglue_bundle = nullptr;
std::string s_private_override;
std::string s_system_override;

// Exported functions that are not handed over.
const char* const kNotHandedOver[] = {
    "db_open", "db_close", "db_query", "db_query_silent", "db_query_getlastinsertid",
    "db_query_table_new", "db_query_table_addcolumn", "db_result_clear",
    "db_result_datetimeinseconds", "db_result_fieldname", "db_result_float", "db_result_long",
    "db_result_nextrecord", "db_result_numfields", "db_result_numrecords", "db_result_reset",
    "db_result_string", "db_transaction_start", "db_transaction_end", "db_transaction_flush",
    "db_util_datetostring", "db_util_stringtodate", "db_view_create", "db_view_getresult",
    "db_view_remove", "db_view_setquery",
    "qtimage_open", "qtimage_getrect", "qti_extra_new", "qti_extra_free", "qti_extra_flags_get",
    "qti_extra_flags_set", "qti_extra_matrix_get", "qti_extra_matrix_set",
    "qti_extra_pixelformat_get", "qti_extra_pixelformat_set", "qti_extra_rect_get",
    "qti_extra_rect_set", "qti_extra_scalemode_get", "qti_extra_scalemode_set",
    "qti_extra_time_get", "qti_extra_time_set",
    "itm_new", "itm_initclass", "itm_poke", "itm_nextbeat", "itm_nextunit",
    "itm_barbeatunitstoticks_timesig", "itm_tickstobarbeatunits_timesig",
    "path_absolutepath", "path_collpathnamefrompath", "path_fromunicodepathname",
    "path_toabsolutesystempath", "path_topotentialunicodename", "path_userkivfolder",
    "packages_createsubpathlist", "packages_getpackagepath", "packages_getsubpathcontents",
    "class_extra_storeflags", "class_getpath", "class_setpath", "class_is_box", "class_namespace",
    "class_super_construct_imp", "object_attr_getdisabled", "object_method_direct_getmethod",
    "object_method_direct_getobject", "object_method_imp", "object_namespace", "object_new_imp",
    "object_super_method_imp", "object_this_method_imp", "hashtab_methodall_imp",
    "hashtab_readonly", "linklist_chuckptr", "linklist_methodall_imp", "linklist_methodindex_imp",
    "dictionary_getatoms_ext", "dictobj_key_parse", "method_true", "method_false", "nullfn",
    "asyncfile_init", "atombuf_save", "atombuf_subst", "auxtable_checksym", "bf_singlefast",
    "clock_fset", "ctopcpy", "pstrcpy", "ptoccpy", "handle2tempfile", "jbox_createfont",
    "jbox_redrawcontents", "jpatchline_addpaintmethod", "machoglue_init", "qelem_idlefree",
    "quittask_remove2", "sysprocess_fitsarch", "xmltree_init",
    // The runtime executable's way into the library, not a plug-in function.
    "kiv_runtime_main",
    "kiv_runtime_startup",
};

// Offered twice within their group: first at the group's head, then in place.
const char* const kOfferedTwice[] = {
    "outlet_int", "outlet_anything", "force_install", "setclock_gettime", "atom_getfloat",
    "hashtab_store_safe",
};

bool listed(const char* name, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!strcmp(list[i], name))
            return true;
    return false;
}

bool handed_over(const char* name)
{
    // The package functions are exported for externals but never handed
    // over, whichever of them exist.
    if (!strncmp(name, "packages_", strlen("packages_")))
        return false;
    return !listed(name, kNotHandedOver, sizeof kNotHandedOver / sizeof *kNotHandedOver);
}

bool offered_twice(const char* name)
{
    return listed(name, kOfferedTwice, sizeof kOfferedTwice / sizeof *kOfferedTwice);
}

// The image holding this code: libkiv.so, or a test binary that links the
// library's objects. Lookups go through its own handle and must land in it,
// so a name we lack never answers with another library's function.
struct SelfImage {
    void* handle = nullptr;
    struct link_map* map = nullptr;
};

SelfImage self_image()
{
    SelfImage self;
    Dl_info info = {};
    if (!dladdr1((void*)&machoglue_init, &info, (void**)&self.map, RTLD_DL_LINKMAP) || !self.map)
        return self;
    // The main program's map has no name; its handle is dlopen's null one.
    const char* file = self.map->l_name && *self.map->l_name ? self.map->l_name : nullptr;
    self.handle = file ? dlopen(file, RTLD_NOW | RTLD_NOLOAD) : dlopen(nullptr, RTLD_NOW);
    return self;
}

void* self_lookup(const SelfImage& self, const char* name)
{
    if (!self.handle)
        return nullptr;
    void* p = dlsym(self.handle, name);
    Dl_info info = {};
    struct link_map* owner = nullptr;
    const ElfW(Sym)* sym = nullptr;
    if (!p || !dladdr1(p, &info, (void**)&owner, RTLD_DL_LINKMAP) || owner != self.map)
        return nullptr;
    // Variables in the export list are not functions to hand over.
    if (!dladdr1(p, &info, (void**)&sym, RTLD_DL_SYMENT) || !sym)
        return nullptr;
    int type = ELF64_ST_TYPE(sym->st_info);
    return type == STT_FUNC || type == STT_GNU_IFUNC ? p : nullptr;
}

void offer(t_cfbundle* bundle, const char* name, void* address)
{
    if (!address)
        return;
    std::string entry = std::string("fset_") + name;
    if (auto fset = reinterpret_cast<void (*)(void*)>(cfbundle_getfunction(bundle, entry.c_str())))
        fset(address);
}

void offer_group(short group)
{
    t_cfbundle* bundle = s_machoglue_bundle;
    if (!bundle)
        return;
    SelfImage self = self_image();
    for (const t_machoglue_entry* e = machoglue_table; e->name; e++)
        if (e->group == group && offered_twice(e->name))
            offer(bundle, e->name, self_lookup(self, e->name));
    for (const t_machoglue_entry* e = machoglue_table; e->name; e++)
        if (e->group == group && handed_over(e->name))
            offer(bundle, e->name, self_lookup(self, e->name));
    for (const t_machoglue_unexported* u = machoglue_unexported; u->name; u++)
        if (u->group == group)
            offer(bundle, u->name, u->address);
    if (self.handle)
        dlclose(self.handle);
}

}  // namespace

extern "C" long machoglue_handsover(const char* name)
{
    return name && handed_over(name) ? 1 : 0;
}

// One function per group, offered in this order.
extern "C" void machoglue_link1_basic(void) { offer_group(1); }
extern "C" void machoglue_link2_scheduler(void) { offer_group(2); }
extern "C" void machoglue_link3_binbuf(void) { offer_group(3); }
extern "C" void machoglue_link4_loading(void) { offer_group(4); }
extern "C" void machoglue_link5_patcher(void) { offer_group(5); }
extern "C" void machoglue_link6_windows(void) { offer_group(6); }
extern "C" void machoglue_link7_path(void) { offer_group(7); }
extern "C" void machoglue_link8_timeqtimage(void) { offer_group(8); }
extern "C" void machoglue_link9_systhread(void) { offer_group(9); }
extern "C" void machoglue_link10_linklist(void) { offer_group(10); }
extern "C" void machoglue_link11_sysmenu(void) { offer_group(11); }
extern "C" void machoglue_link12_obex(void) { offer_group(12); }
extern "C" void machoglue_link13_attribute(void) { offer_group(13); }
extern "C" void machoglue_link14_systhread(void) { offer_group(14); }
extern "C" void machoglue_link15_bitwrap(void) { offer_group(15); }
extern "C" void machoglue_link16_timeline(void) { offer_group(16); }
extern "C" void machoglue_link17_plugins(void) { offer_group(17); }
extern "C" void machoglue_link18_menus(void) { offer_group(18); }
extern "C" void machoglue_link19_obex_utils(void) { offer_group(19); }
extern "C" void machoglue_link20_xmltree(void) { offer_group(20); }
extern "C" void machoglue_link21_miscdict(void) { offer_group(21); }
extern "C" void machoglue_link22_jpatcherlib1(void) { offer_group(22); }
extern "C" void machoglue_link23_jpatcherlib2(void) { offer_group(23); }
extern "C" void machoglue_link24_jgraphics(void) { offer_group(24); }
extern "C" void machoglue_link25_jpatcherlib_misc1(void) { offer_group(25); }
extern "C" void machoglue_link26_jdataview(void) { offer_group(26); }
extern "C" void machoglue_link27_itm(void) { offer_group(27); }
extern "C" void machoglue_link28_parameter(void) { offer_group(28); }
extern "C" void machoglue_link29_usergesture(void) { offer_group(29); }
extern "C" void machoglue_link30_obsolete(void) { offer_group(30); }
extern "C" void machoglue_link31_addmissing(void) { offer_group(31); }
extern "C" void machoglue_link32_eventcontext(void) { offer_group(32); }

extern "C" t_cfbundle* machoglue_get(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::string folder = s_private_override;
    if (folder.empty()) {
        char found[4096];
        if (cfbundle_privateframeworksfolder(found, sizeof found) == 0)
            folder = found;
    }
    t_cfbundle* b = folder.empty() ? nullptr : cfbundle_create((folder + "/" + name).c_str());
    if (!b) {
        std::string system = s_system_override.empty() ? kSystemFrameworks : s_system_override;
        b = cfbundle_create((system + "/" + name).c_str());
    }
    return b;
}

extern "C" KIV_API void machoglue_init(void)
{
    // Start-up calls this once; a second call keeps the framework it holds.
    if (s_machoglue_bundle)
        return;
    s_machoglue_bundle = machoglue_get(kFrameworkName);
    if (!s_machoglue_bundle || !cfbundle_loadexecutable(s_machoglue_bundle))
        return;
    if (auto abi_set = reinterpret_cast<void (*)(long)>(cfbundle_getfunction(s_machoglue_bundle, "abi_set")))
        abi_set(1);
    machoglue_link1_basic();
    machoglue_link2_scheduler();
    machoglue_link3_binbuf();
    machoglue_link4_loading();
    machoglue_link5_patcher();
    machoglue_link6_windows();
    machoglue_link7_path();
    machoglue_link8_timeqtimage();
    machoglue_link9_systhread();
    machoglue_link10_linklist();
    machoglue_link11_sysmenu();
    machoglue_link12_obex();
    machoglue_link13_attribute();
    machoglue_link14_systhread();
    machoglue_link15_bitwrap();
    machoglue_link16_timeline();
    machoglue_link17_plugins();
    machoglue_link18_menus();
    machoglue_link19_obex_utils();
    machoglue_link20_xmltree();
    machoglue_link21_miscdict();
    machoglue_link22_jpatcherlib1();
    machoglue_link23_jpatcherlib2();
    machoglue_link24_jgraphics();
    machoglue_link25_jpatcherlib_misc1();
    machoglue_link26_jdataview();
    machoglue_link27_itm();
    machoglue_link28_parameter();
    machoglue_link29_usergesture();
    machoglue_link30_obsolete();
    machoglue_link31_addmissing();
    machoglue_link32_eventcontext();
}

extern "C" void machoglue_close(void)
{
    if (!s_machoglue_bundle)
        return;
    cfbundle_unloadexecutable(s_machoglue_bundle);
    cfbundle_release(s_machoglue_bundle);
    s_machoglue_bundle = nullptr;
}

extern "C" t_cfbundle* machoglue_bundle(void)
{
    return s_machoglue_bundle;
}

extern "C" void machoglue_setfolders(const char* private_folder, const char* system_folder)
{
    s_private_override = private_folder ? private_folder : "";
    s_system_override = system_folder ? system_folder : "";
}

extern "C" void* machoglue_address(const char* name)
{
    if (!name)
        return nullptr;
    for (const t_machoglue_unexported* u = machoglue_unexported; u->name; u++)
        if (!strcmp(u->name, name))
            return u->address;
    SelfImage self = self_image();
    void* p = self_lookup(self, name);
    if (self.handle)
        dlclose(self.handle);
    return p;
}
