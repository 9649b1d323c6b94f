# input queue, cursor cache, statistics, display modes
