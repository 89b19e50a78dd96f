// needed_order.cpp: the link step's wrapper in the sanitizer build. It runs
// the link command it is given, then, in an executable that needs the
// sanitizer runtime, puts the needed libraries in the order the runtime's
// interceptors rely on: the runtime first, the C library next, the rest as
// linked.
//
// The interceptors find the function they stand in front of by plain name,
// in the first library after the runtime that defines it. Linked ahead of the
// C library, libkiv.so would answer for the names the interface shares with
// glibc (clock_gettime), and every glibc caller in the process, JUCE
// included, would reach libkiv's function. Moving the C library up in the
// link line instead would also change which library the executable's own
// references bind to; reordering the finished file changes the load order
// alone.
//
//   kiv-needed-order LINK-COMMAND...

#include <elf.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int run(char** argv)
{
    pid_t pid = fork();
    if (pid < 0) {
        perror("kiv-needed-order: fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[0], argv);
        perror("kiv-needed-order: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

const char* output_of(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "-o") == 0)
            return argv[i + 1];
    }
    return nullptr;
}

bool is_sanitizer_runtime(const std::string& name)
{
    return name.rfind("libclang_rt.asan", 0) == 0;
}

// The file offset of a virtual address, through the loadable segments.
bool file_offset(const std::vector<char>& image, const Elf64_Ehdr& eh, Elf64_Addr addr,
    size_t* offset)
{
    for (int i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.data() + eh.e_phoff + (size_t)i * eh.e_phentsize, sizeof ph);
        if (ph.p_type == PT_LOAD && addr >= ph.p_vaddr && addr < ph.p_vaddr + ph.p_filesz) {
            *offset = ph.p_offset + (addr - ph.p_vaddr);
            return true;
        }
    }
    return false;
}

// Permutes the values of the DT_NEEDED entries in place; the entries keep
// their places, so nothing else in the file moves. Returns 0 when done or
// when there is nothing to do, 1 on a malformed file.
int reorder(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kiv-needed-order: can't read %s\n", path);
        return 1;
    }
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    Elf64_Ehdr eh;
    if (image.size() < sizeof eh)
        return 0;
    std::memcpy(&eh, image.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return 0;
    if (eh.e_phoff + (size_t)eh.e_phnum * eh.e_phentsize > image.size()
        || eh.e_phentsize < sizeof(Elf64_Phdr))
        return 1;

    size_t dyn_off = 0, dyn_size = 0;
    for (int i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.data() + eh.e_phoff + (size_t)i * eh.e_phentsize, sizeof ph);
        if (ph.p_type == PT_DYNAMIC) {
            dyn_off = ph.p_offset;
            dyn_size = ph.p_filesz;
        }
    }
    if (!dyn_size)
        return 0;
    if (dyn_off + dyn_size > image.size())
        return 1;

    std::vector<Elf64_Dyn> dyn(dyn_size / sizeof(Elf64_Dyn));
    std::memcpy(dyn.data(), image.data() + dyn_off, dyn.size() * sizeof(Elf64_Dyn));
    Elf64_Addr strtab_addr = 0;
    std::vector<size_t> slots;
    for (size_t i = 0; i < dyn.size() && dyn[i].d_tag != DT_NULL; i++) {
        if (dyn[i].d_tag == DT_STRTAB)
            strtab_addr = dyn[i].d_un.d_ptr;
        else if (dyn[i].d_tag == DT_NEEDED)
            slots.push_back(i);
    }
    size_t strtab = 0;
    if (slots.empty() || !file_offset(image, eh, strtab_addr, &strtab))
        return 0;

    auto name_of = [&](size_t slot) {
        size_t at = strtab + dyn[slot].d_un.d_val;
        if (at >= image.size())
            return std::string();
        return std::string(image.data() + at, strnlen(image.data() + at, image.size() - at));
    };

    std::vector<Elf64_Xword> runtime, libc, rest;
    for (size_t slot : slots) {
        std::string name = name_of(slot);
        if (is_sanitizer_runtime(name))
            runtime.push_back(dyn[slot].d_un.d_val);
        else if (name == "libc.so.6")
            libc.push_back(dyn[slot].d_un.d_val);
        else
            rest.push_back(dyn[slot].d_un.d_val);
    }
    // Libraries and bundles do not link the runtime; their order is left as it is.
    if (runtime.empty())
        return 0;

    std::vector<Elf64_Xword> order = runtime;
    order.insert(order.end(), libc.begin(), libc.end());
    order.insert(order.end(), rest.begin(), rest.end());
    bool changed = false;
    for (size_t i = 0; i < slots.size(); i++) {
        if (dyn[slots[i]].d_un.d_val != order[i]) {
            dyn[slots[i]].d_un.d_val = order[i];
            changed = true;
        }
    }
    if (!changed)
        return 0;

    std::memcpy(image.data() + dyn_off, dyn.data(), dyn.size() * sizeof(Elf64_Dyn));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) {
        std::fprintf(stderr, "kiv-needed-order: can't write %s\n", path);
        return 1;
    }
    out.seekp((std::streamoff)dyn_off);
    out.write(image.data() + dyn_off, (std::streamsize)(dyn.size() * sizeof(Elf64_Dyn)));
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kiv-needed-order LINK-COMMAND...\n");
        return 2;
    }
    if (int status = run(argv + 1))
        return status;
    const char* output = output_of(argc, argv);
    return output ? reorder(output) : 0;
}
