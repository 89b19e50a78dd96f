// pending.h: what the built modules need of projects before they are built.
#pragma once

// The project itself: its start-up and shutdown, the project of the current
// event and opening a project file.
#include "browser/project.h"

// Unpacking zipped projects, the watchers and the open actions.
#include "browser/project_zip.h"

// Organising and consolidating the project folder.
#include "browser/project_organize.h"
