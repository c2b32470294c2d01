// How many processors this process may run on: its CPU set (a taskset or a control group may
// give it fewer than the machine has), else what the machine reports; at least 1.
#pragma once

unsigned usableProcessors();
