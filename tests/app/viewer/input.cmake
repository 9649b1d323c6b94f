# tests of the input queue, cursor cache, statistics, display modes
