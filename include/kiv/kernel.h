/* kernel.h: the kernel and object-system interface for plug-ins. */
#ifndef KIV_KERNEL_H
#define KIV_KERNEL_H

#include "kiv/base.h"
#include "kiv/symbols.h"
#include "kiv/atoms.h"
#include "kiv/post.h"
#include "kiv/memory.h"
#include "kiv/strings.h"
#include "kiv/systhread.h"
#include "kiv/critical.h"
#include "kiv/bundle.h"
#include "kiv/linklist.h"
#include "kiv/hashtab.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/dispatch.h"
#include "kiv/common_symbols.h"
#include "kiv/creation.h"
#include "kiv/registry.h"
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "kiv/inlets.h"
#include "kiv/outlets.h"
#include "kiv/compat.h"
#include "kiv/proxy.h"
#include "kiv/globalsymbol.h"
#include "kiv/categories.h"
#include "kiv/eventcontext.h"

#endif
