// The count of NV_LOG blocks coded, until the NV_LOG generator keeps it.
#pragma once

extern int nvlog_count;
