# machoglue_table.cmake: the hand-over table of the outside API framework,
# written from src/libkiv.exports so it follows the exports as they grow.
# Included from src/CMakeLists.txt it adds the build step; run with -P it
# writes the table: every exported name with the group (1 to 32) it is
# offered in, group by group, the export file's order within a group; then
# the functions handed over without being exported, placed by the same
# rules. Which exported names are left out or offered twice is the loader's
# own business.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(_mg_out ${CMAKE_BINARY_DIR}/generated/machoglue_table.cpp)
    add_custom_command(OUTPUT ${_mg_out}
        COMMAND ${CMAKE_COMMAND} -DEXPORTS=${CMAKE_SOURCE_DIR}/src/libkiv.exports
            -DOUTPUT=${_mg_out} -P ${CMAKE_CURRENT_LIST_FILE}
        DEPENDS ${CMAKE_SOURCE_DIR}/src/libkiv.exports ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Writing the API framework's hand-over table"
        VERBATIM)
    target_sources(kiv_objects PRIVATE ${_mg_out})
    return()
endif()
cmake_policy(VERSION 3.25)

# Single names the groups list by name, before the families below: a name
# listed here goes to its group whatever its prefix says.
set(_mg_names
    "1:setup|addmess|addbang|addint|addfloat|addinx|addftx|newobject|freeobject|newinstance|finder_addclass|alias|class_noinlet|class_setname|force_install"
    "1:getbytes|freebytes|getbytes16|freebytes16|newhandle|growhandle|disposhandle|gensym|gensym_tr|sprintf_tr|str_tr|symbol_tr|mayquote"
    "1:post|error|ouchstring|advise|advise_explain|drawstr|postatom|assist_string|debug_printf|error_subscribe|error_unsubscribe"
    "1:object_error|object_error_obtrusive|object_post|object_bug|object_warn"
    "1:inlet_new|intin|floatin|bangout|intout|floatout|listout|inlet4|inlet_to|stdinletinfo"
    "2:gettime|getschedtime|getexttime|lockout_set|isr|isr_set"
    "3:typedmess|getfn|egetfn|zgetfn|inlet_delete|outlet_delete|readatom|argpad|crosshatch"
    "4:readtohandle|fileload|intload|stringload|collective_load|nametab_filename|kivversion|serialno|tabfromhandle|stdlist|translation_getinterfacepath|quotestring"
    "5:object_subpatcher|patcher_eachdo|expr_new|expr_eval|fontpanel_clientwindow_initclass"
    "6:wind_noworrymove|wind_setcursor|wind_nocancel|wind_advise|wind_advise_explain|dialog_setkey"
    "8:sndfile_info|sndfile_writeheader|utils_setcontext|utils_usecontext|spawn_new|spawn_kill|movecursor|cpost|path_infoforopensysfile"
    "7:defvolume|getfolder|nameinpath|pathname_fromfsref"
    "11:atom_string|poststring|xsetpost|post_getpos|kiv_unicodekeydown|kiv_unicodekeyup"
    "12:reg_object_namespace_lookup|atom_dynamic_start|atom_dynamic_end"
    "13:symbol_unique|error_sym|post_sym|symbolarray_sort|common_symbols_gettable"
    "14:wind_clean|loader_setpath|path_copytotempfile|sysfile_openhandle|sysfile_openptrsize|xpcoll_opensysfile|systimer_gettime"
    "16:fileformat_stripsuffix|typelist_make|typelist_included"
    "17:atoms_totext|inisr_set|post_displayrecent|rerand|sched_set_takeover|path_addsearchpath"
    "18:loadbang_queueobject|fileload_extended|onecopy_fileload|helpstring|recent_add"
    "21:strncpy_zero|strncat_zero|snprintf_zero"
    "22:jdialog_showtext"
    "25:jrgbatoatoms|jcommand_lookup|jbox_notify|jpatcher_set_locked"
    "26:patcherview_findpatcherview"
    "28:class_parameter_register_default_color|object_parameter_color_get|syntax_addtoken|jbox_get_boxpath|project_newfromdevice|kivserver_getcontent|kivserver_getremoteurl"
    "28:class_parameter_init|class_parameter_addmethod|object_parameter_init|object_parameter_dictionary_process|object_parameter_free|object_parameter_current_to_initial"
    "28:object_parameter_is_automated|object_parameter_is_initialized|object_parameter_is_plugged"
    "28:object_parameter_value_set|object_parameter_value_get|object_parameter_value_setvalueof|object_parameter_value_setvalueof_nonotify"
    "28:object_parameter_value_changed|object_parameter_value_changed_nonotify|object_parameter_value_getvalueof"
    "28:object_parameter_getinfo|object_parameter_setinfo|object_parameter_notify|object_parameter_string_get|object_parameter_stringtovalue|object_parameter_wants_focus"
    "30:rescopy|notify_free"
    "31:atomstojrgba|box_getcolor|boxcolor_rgb2index|fileload_type|inspector_open|jgraphics_create_zoomed|newex_knows|palette_getcolor|sched_idledequeue")

# Families by prefix, first match wins; a name no rule takes is offered with
# the entries added last (group 31). The other standalone-builder stubs
# (appbuilder_enabledatabase, appbuilder_copyextensions) go there too: group
# 11 holds only the two the MIDI system calls.
set(_mg_families
    "1:outlet_.*|inlet_.*|finder_.*|post_.*|assist_.*|stdassist|cpost_init|appendatom|nomess|c_notyet|SIOUXclrscr"
    "2:clock_.*|sched_.*|schedule|schedule_.*|schedulef|scheduler_.*|qelem_.*|defer.*|evnum_.*|setclock_.*"
    "3:binbuf_.*|atombuf_.*|proxy_.*|preset_.*|charset_.*|datetime_.*"
    "4:table_.*|ed_.*|nameload.*|toolfile_.*|sysmem_.*|lowload_.*|exterror"
    "5:loadbang_suspend.*|loadbang_resume.*|connection_.*|quickmap_.*|quittask_.*|fontinfo_.*"
    "7:path_.*|pathlink_.*|locatefile.*|locateanyfile|getfiletype|open_dialog.*|saveas_.*|open_promptset|open_typelist"
    "8:systime_.*|critical_.*|sysfile_.*"
    "14:systhread_mutex_.*|systhread_cond_.*|fileusage_.*"
    "9:systhread_.*|fileformat_.*|modifiers_.*|.*_key_down|.*_down_global|preferences_.*|textpreferences_.*|sysmidi_.*|filewatcher_.*"
    "10:linklist_.*|symobject_.*|asyncfile_.*"
    "11:sysmenu_.*|xpcoll_.*|appbuilder_register|appbuilder_keyword"
    "13:object_attr_.*|class_attr_.*|atom_.*|attr_.*|attribute_.*|hashtab_.*|atomarray_.*|atomis.*"
    "19:call_.*|object_method.*|object_new_.*"
    "12:class_.*|object_.*"
    "15:bitwrap_.*"
    "17:errorcount_.*|loadbang_.*|plug_.*|patcher_loadfrom.*"
    "18:filekind_.*"
    "20:xmltree_.*"
    "21:dictionary_.*|string_.*|method_.*|sysparallel_.*|multigraph_.*|multinode_.*|multiedge_.*|backgroundtask_.*|newobject_.*"
    "25:compression_.*|jpopupmenu_.*|jmouse_.*|dictobj_.*|qd_.*|jmenu_.*|jmonitor_.*|jkeyboard_.*|jwind_.*|jdrag_.*"
    "22:jbox_.*|jpatcher_.*|jpatchercontroller_.*|jrgba_.*|jdesktopui_.*"
    "23:jpatchline_.*|patcherview_.*|textfield_.*"
    "24:jgraphics_.*|jsvg_.*|jfont_.*|jtextlayout_.*"
    "26:jdataview_.*|jcolumn_.*|binarydata_.*"
    "27:time_.*|itm_.*|itmclock_.*|globalsymbol_.*"
    "28:parameter_.*|patcherdomain_.*|remote_.*|kivserver_.*|sysshmem_.*|syssem_.*|sysprocess_.*|sysprocesswatcher_.*"
    "29:usergesture_.*"
    "32:eventcontext_.*")

function(mg_group name out)
    foreach(rule IN LISTS _mg_names _mg_families)
        string(FIND "${rule}" ":" colon)
        string(SUBSTRING "${rule}" 0 ${colon} group)
        math(EXPR from "${colon} + 1")
        string(SUBSTRING "${rule}" ${from} -1 pattern)
        if(name MATCHES "^(${pattern})$")
            set(${out} ${group} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} 31 PARENT_SCOPE)
endfunction()

# Handed over though not exported. Each is taken by a weak reference, so one
# that is not written yet is simply not offered and is offered once it is,
# with no change here; one that has since been exported comes through the
# export list instead.
set(_mg_unexported
    getbytes16 freebytes16 collective_load fontinfo_reconvert fontpanel_clientwindow_initclass
    wind_noworrymove wind_clean path_listcount path_makefromsymbol path_addsearchpath
    pathname_fromfsref locatefile_pathlist spawn_new spawn_kill fileformat_ispackage
    fileformat_ispkg fileusage_addfiletype atom_equal plug_setoptions sysmenu_cmdid_check
    sysmenu_cmdid_getcheck sysmenu_cmdid_settext sysmenu_setcmd sysmenu_getreference
    xmltree_document_createprocessinginstruction dictionary_read_yaml dictionary_write_yaml
    dictionary_clone qd_SetOpJColor qd_GetOpJColor qd_OpColor qd_GetPortOpColor
    object_attr_setinvisible jdataview_id2row jdataview_id2column jdataview_colname2id
    jdataview_colname2index jdataview_selectnone jdataview_getselectedrows jdataview_getallrows
    patcherdomain_graph patcherdomain_patchline_cmpfn)

file(STRINGS ${EXPORTS} _mg_lines)
foreach(g RANGE 1 32)
    set(_mg_group_${g} "")
endforeach()
set(_mg_count 0)
set(_mg_exported "")
foreach(line IN LISTS _mg_lines)
    string(STRIP "${line}" name)
    # The toolkit functions with C++ linkage are for bundles built in this
    # tree; the outside framework takes C functions only.
    if(name STREQUAL "" OR name MATCHES "^#" OR name MATCHES "^_Z")
        continue()
    endif()
    list(APPEND _mg_exported ${name})
    mg_group(${name} g)
    string(APPEND _mg_group_${g} "    {${g}, \"${name}\"},\n")
    math(EXPR _mg_count "${_mg_count} + 1")
endforeach()

# Hidden weak references under names of their own (the assembler label names
# the function), so no declaration here can clash with the function's real
# one, and an unwritten function is null rather than anyone else's. GCC
# drops the visibility attribute of a declaration with an assembler label,
# hence the directive.
set(_mg_weak "")
set(_mg_unexported_rows "")
foreach(name IN LISTS _mg_unexported)
    if(name IN_LIST _mg_exported)
        continue()
    endif()
    mg_group(${name} g)
    string(APPEND _mg_weak "void machoglue_weak_${name}(void) __asm__(\"${name}\") __attribute__((weak, visibility(\"hidden\")));\n")
    string(APPEND _mg_weak "__asm__(\".hidden ${name}\");\n")
    string(APPEND _mg_unexported_rows "    {${g}, \"${name}\", (void*)&machoglue_weak_${name}},\n")
endforeach()

set(_mg_text "// machoglue_table.cpp: written by src/loader/machoglue_table.cmake from\n")
string(APPEND _mg_text "// src/libkiv.exports at build time; edits here are lost.\n\n")
string(APPEND _mg_text "#include \"loader/machoglue_internal.h\"\n\n")
string(APPEND _mg_text "extern \"C\" const t_machoglue_entry machoglue_table[] = {\n")
foreach(g RANGE 1 32)
    string(APPEND _mg_text "${_mg_group_${g}}")
endforeach()
string(APPEND _mg_text "    {0, nullptr},\n};\n\n")
string(APPEND _mg_text "extern \"C\" const long machoglue_table_count = ${_mg_count};\n\n")
string(APPEND _mg_text "extern \"C\" {\n${_mg_weak}}\n\n")
string(APPEND _mg_text "extern \"C\" const t_machoglue_unexported machoglue_unexported[] = {\n")
string(APPEND _mg_text "${_mg_unexported_rows}    {0, nullptr, nullptr},\n};\n")
file(WRITE ${OUTPUT} "${_mg_text}")
